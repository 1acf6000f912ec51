// The styling model as each format's markup reader builds it.
#include <gtest/gtest.h>

#include <cstdio>

#include "convert_support.h"
#include "sub_convert/styling.h"

namespace {

// "an8 pos(10,20) [i,b,#ff0000,f=Arial,s=20]text[]more/[i]second line"
std::string describe(const conv_styled_cue &cue) {
  // Fixed spelling for expected strings: alignment, position, then each run as bracketed
  // attributes followed by its text.
  std::string d;
  const conv_placement &p = cue.placement();
  char head[64];
  // Zero stands for no alignment and prints nothing, so "{\an8}Top" gives "an8 []Top" while a
  // plain cue begins at its first bracket.
  if (p.align) {
    snprintf(head, sizeof head, "an%d ", p.align);
    d += head;
  }
  if (p.has_pos) {
    snprintf(head, sizeof head, "pos(%d,%d) ", static_cast<int>(p.x), static_cast<int>(p.y));
    d += head;
  }
  uint32_t line = 0;
  for (size_t r = 0; r < cue.run_count(); r++) {
    const conv_run &run = cue.run(r);
    if (run.line != line) {
      d += "/";
      line = run.line;
    }
    std::vector<std::string> attrs;
    if (run.style.flags & CONV_ITALIC) attrs.push_back("i");
    if (run.style.flags & CONV_BOLD) attrs.push_back("b");
    if (run.style.flags & CONV_UNDERLINE) attrs.push_back("u");
    if (run.style.flags & CONV_STRIKE) attrs.push_back("s");
    if (run.style.has_color) {
      // Eight bytes hold '#', six digits and the terminating zero, which is exactly enough for a
      // 24-bit colour.
      char hex[8];
      snprintf(hex, sizeof hex, "#%06x", run.style.color);
      attrs.push_back(hex);
    }
    char attr[64];
    if (run.style.font_len) {
      // The precision limits how much of the font name is read, so the name needs no terminating
      // zero. Names over 61 bytes are cut to fit the array.
      snprintf(attr, sizeof attr, "f=%.*s", static_cast<int>(run.style.font_len), cue.font(run.style).data());
      attrs.push_back(attr);
    }
    if (run.style.size > 0) {
      snprintf(attr, sizeof attr, "s=%d", static_cast<int>(run.style.size));
      attrs.push_back(attr);
    }
    // Brackets are written for an unstyled run too, which makes run boundaries visible.
    // "{comment}Hello{\fad(200,200)...}!" must give "[]Hello!", so tags the model ignores may not
    // split the text into two runs.
    d += "[";
    for (size_t a = 0; a < attrs.size(); a++) {
      if (a) d += ',';
      d += attrs[a];
    }
    d += ']';
    d.append(cue.text(run));
  }
  return d;
}

struct styling_case {
  int format;
  // The stored lines of one cue. An element may itself hold a line feed: SubViewer's
  // "first\nsecond" becomes two model lines, while TTML folds the feed and the spaces around it
  // into one space.
  std::vector<std::string> lines;
  const char *expected;
};

// ASS colours run blue, green, red from the high byte down, while the model's run red, green,
// blue: \c&H0000FF& is expected as #ff0000 and \1c&HFF0000& as #0000ff. The same bytes can differ
// by format: "&amp;" stays as written in SRT but becomes "&" in WebVTT, and "<i>" is styling in
// SRT but text in LRC and YTXML.
const styling_case kCases[] = {
    {SUB_FORMAT_SRT, {"<i>Hello</i> world"}, "[i]Hello[] world"},
    {SUB_FORMAT_SRT, {"<b><u>bu</u></b><s>s</s>"}, "[b,u]bu[s]s"},
    {SUB_FORMAT_SRT,
     {"<font color=\"#ffff00\" face=\"Arial\" size=\"20\">Hi</font> x"},
     "[#ffff00,f=Arial,s=20]Hi[] x"},
    {SUB_FORMAT_SRT, {"<FONT COLOR=red>R</FONT>"}, "[#ff0000]R"},
    {SUB_FORMAT_SRT, {"<font color=\"#f00\"><font color=\"blue\">b</font>r</font>"}, "[#0000ff]b[#ff0000]r"},
    {SUB_FORMAT_SRT, {"{\\an8}Top"}, "an8 []Top"},
    {SUB_FORMAT_SRT, {"{\\i1}ass{\\i0} in srt"}, "[i]ass[] in srt"},
    {SUB_FORMAT_SRT, {"<i>one", "two</i>"}, "[i]one/[i]two"},
    {SUB_FORMAT_SRT, {"<sigh> a < b {not a block}"}, "[]<sigh> a < b {not a block}"},
    {SUB_FORMAT_SRT, {"<i></i>", "x"}, "[]x"},
    {SUB_FORMAT_SRT, {"a &amp; b"}, "[]a &amp; b"},
    {SUB_FORMAT_SRT, {"hard\\Nbreak\\hspace \\n kept"}, "[]hard/[]break\xC2\xA0space \\n kept"},
    {SUB_FORMAT_SUBVIEWER, {"first\nsecond"}, "[]first/[]second"},
    {SUB_FORMAT_VTT, {"<v Joe>Hi &amp; bye &lt;3</v>"}, "[]Hi & bye <3"},
    {SUB_FORMAT_VTT, {"<c.yellow>Y</c> <b>B</b> <c.loud>n</c>"}, "[#ffff00]Y[] [b]B[] n"},
    {SUB_FORMAT_VTT, {"<c.cff8000>own class</c>"}, "[#ff8000]own class"},
    {SUB_FORMAT_VTT, {"<ruby>\xE6\xBC\xA2<rt>kan</rt></ruby>"}, "[]\xE6\xBC\xA2"},
    {SUB_FORMAT_VTT, {"<00:00:01.000>timed <lang en>words</lang>"}, "[]timed words"},
    {SUB_FORMAT_VTT,
     {"a&nbsp;b &#65;&#x42; &bogus;"},
     "[]a\xC2\xA0"
     "b AB &bogus;"},
    {SUB_FORMAT_ASS, {"{\\i1}It{\\i0} plain\\hx"}, "[i]It[] plain\xC2\xA0x"},
    {SUB_FORMAT_ASS, {"{\\an8\\pos(10,20)}{\\c&H0000FF&}Red"}, "an8 pos(10,20) [#ff0000]Red"},
    {SUB_FORMAT_ASS, {"{\\1c&HFF0000&\\u1\\s1}blue"}, "[u,s,#0000ff]blue"},
    {SUB_FORMAT_ASS, {"{\\fnArial\\fs30\\b1}X{\\r}Y"}, "[b,f=Arial,s=30]X[]Y"},
    {SUB_FORMAT_ASS, {"{\\b700}heavy{\\b400}normal"}, "[b]heavy[]normal"},
    {SUB_FORMAT_ASS, {"{\\p1}m 0 0 l 10 10{\\p0}Text"}, "[]Text"},
    {SUB_FORMAT_ASS, {"{comment}Hello{\\fad(200,200)\\blur2\\clip(0,0,5,5)\\iclip(1,1,2,2)}!"}, "[]Hello!"},
    {SUB_FORMAT_ASS, {"{\\t(0,500,\\i1\\fs40)\\shad2\\fscx120}x"}, "[]x"},
    {SUB_FORMAT_ASS, {" Hi "}, "[]Hi"},
    {SUB_FORMAT_ASS, {"soft\\nand hard\\Nbreaks {\\p1}m 0 0\\h{\\p0}end\\"}, "[]soft/[]and hard/[]breaks end\\"},
    {SUB_FORMAT_ASS, {"{\\a6}Top"}, "an8 []Top"},
    {SUB_FORMAT_ASS, {"{\\i1}one", "two"}, "[i]one/[i]two"},
    {SUB_FORMAT_ASS, {"{\\c&HFF&}x{\\c}y"}, "[#ff0000]x[]y"},
    {SUB_FORMAT_MICRODVD, {"/Italic", "plain"}, "[i]Italic/[]plain"},
    {SUB_FORMAT_MICRODVD, {"<b>from srt</b> <3"}, "[b]from srt[] <3"},
    {SUB_FORMAT_SAMI, {"<font color=red>Hi</font> <span class=x>there</span>"}, "[#ff0000]Hi[] there"},
    {SUB_FORMAT_SAMI, {"<b>bold</b> <ruby>r</ruby>"}, "[b]bold[] r"},
    {SUB_FORMAT_TTML, {"Hello\n    world  again"}, "[]Hello world again"},
    {SUB_FORMAT_LRC, {"<00:01.00>Word <00:02.00>two"}, "[]Word two"},
    {SUB_FORMAT_LRC, {"<i>kept</i> <a>"}, "[]<i>kept</i> <a>"},
    {SUB_FORMAT_YTXML, {"<i>plain as given</i>"}, "[]<i>plain as given</i>"},
};

TEST(ConvertStyling, EachFormatsMarkupIsReadIntoTheModel) {
  for (const styling_case &c : kCases) {
    // The cue names no danmaku, so the default of test_cue applies and no colour can come from
    // there.
    test_view view(c.format, {{0, 1000, c.lines}});
    conv_styled_cue cue;
    ASSERT_TRUE(cue.read(view, 0));
    // The failure message indexes the first line, so every case needs at least one.
    EXPECT_EQ(describe(cue), c.expected) << sub_format_name(c.format) << ": " << c.lines[0];
  }
}

// Lines without markup skip their format's reader; these are the bytes and
// the reader states that must send a line through it.
struct plain_line_case {
  int format;
  const char *line;
  // False only sends the line to the reader; the text may still come out unchanged. "{x}" is false
  // for SRT, yet kCases expects "{not a block}" to be kept as it is.
  bool reads_as_text;
};

// The bytes that matter differ by format, and so may their place: in MicroDVD a slash counts at
// the start of a line but not in "a/b". A line feed is harmless in ASS but not in SRT or Bilibili.
// The TTML line is false although it holds nothing but words and single spaces.
const plain_line_case kPlainLines[] = {
    {SUB_FORMAT_SRT, "Just words, 100% & more!", true},
    {SUB_FORMAT_SRT, "", true},
    {SUB_FORMAT_SRT, "a <i>", false},
    {SUB_FORMAT_SRT, "{x}", false},
    {SUB_FORMAT_SRT, "back\\slash", false},
    {SUB_FORMAT_SRT, "two\nlines", false},
    {SUB_FORMAT_SUBVIEWER, "a[br]b", true},
    {SUB_FORMAT_SUBVIEWER, "x<", false},
    {SUB_FORMAT_MICRODVD, "a/b", true},
    {SUB_FORMAT_MICRODVD, "/italic", false},
    {SUB_FORMAT_VTT, "{not markup}", true},
    {SUB_FORMAT_VTT, "fish &amp; chips", false},
    {SUB_FORMAT_SAMI, "{\\i1} & x", true},
    {SUB_FORMAT_SAMI, "<br>", false},
    {SUB_FORMAT_LRC, "{x}\\y", true},
    {SUB_FORMAT_LRC, "<00:01.00>w", false},
    {SUB_FORMAT_ASS, "keeps\na line feed <b>", true},
    {SUB_FORMAT_ASS, "hard\\Nbreak", false},
    {SUB_FORMAT_ASS, "{\\i1}", false},
    {SUB_FORMAT_TTML, "white space collapses", false},
    {SUB_FORMAT_YTXML, "<i>as given</i> {x}", true},
    {SUB_FORMAT_BILIBILI, "two\nlines", false},
};

TEST(ConvertStyling, LinesWithoutTheirFormatsMarkupReadAsText) {
  // The function is given one line and no reader state, so true does not settle how that line
  // reads inside a cue whose earlier line left something open.
  for (const plain_line_case &c : kPlainLines)
    EXPECT_EQ(conv_line_reads_as_text(c.format, c.line), c.reads_as_text)
        << sub_format_name(c.format) << ": " << c.line;
}

// A plain line inside hidden text (a WebVTT ruby annotation, an ASS drawing
// spread over lines) stays hidden, as the reader keeps it.
TEST(ConvertStyling, APlainLineInHiddenTextStaysHidden) {
  // The middle line of each case holds no markup, so what becomes of it depends on state carried
  // over from the line before. In the first case "note" is hidden too, and "b" follows "a" after a
  // single slash. The SRT case hides nothing: there the open italic must reach "plain" and end
  // before "closed".
  const styling_case cases[] = {
      {SUB_FORMAT_VTT, {"<ruby>a<rt>an", "plain", "note</rt></ruby>b"}, "[]a/[]b"},
      {SUB_FORMAT_ASS, {"{\\p1}m 0 0", "l 10 10", "{\\p0}x"}, "[]x"},
      {SUB_FORMAT_SRT, {"<i>open", "plain", "</i>closed"}, "[i]open/[i]plain/[]closed"},
  };
  for (const styling_case &c : cases) {
    test_view view(c.format, {{0, 1000, c.lines}});
    conv_styled_cue cue;
    ASSERT_TRUE(cue.read(view, 0));
    EXPECT_EQ(describe(cue), c.expected) << sub_format_name(c.format) << ": " << c.lines[0];
  }
}

// A writer copies a cue's lines as stored only where the model would hold
// exactly those bytes: nothing to trim, no blank line, no colour of its own.
TEST(ConvertStyling, ACueReadsAsStoredOnlyWhenTheModelKeepsItsLinesAsTheyAre) {
  struct stored_case {
    test_cue cue;
    bool as_stored;
  };
  // White danmaku counts as having no colour and may be copied, red may not. Eight lines are still
  // taken as stored, nine are not, so a longer cue has to go through the model even when all its
  // lines are plain.
  const stored_case cases[] = {
      {{0, 1000, {"plain", "two lines"}}, true},
      {{0, 1000, {}}, false},
      {{0, 1000, {"x", ""}}, false},
      {{0, 1000, {" leading"}}, false},
      {{0, 1000, {"trailing\t"}}, false},
      {{0, 1000, {"ok", "<i>styled</i>"}}, false},
      {{0, 1000, {"red"}, {true, 1, 0xFF0000, 25.0f}}, false},
      {{0, 1000, {"white"}, {true, 1, 0xFFFFFF, 25.0f}}, true},
      {{0, 1000, {"1", "2", "3", "4", "5", "6", "7", "8"}}, true},
      {{0, 1000, {"1", "2", "3", "4", "5", "6", "7", "8", "9"}}, false},
  };
  for (const stored_case &c : cases) {
    test_view view(SUB_FORMAT_SRT, {c.cue});
    conv_stored_lines stored;
    EXPECT_EQ(conv_cue_reads_as_stored(view, 0, stored), c.as_stored)
        << (c.cue.lines.empty() ? "(no lines)" : c.cue.lines.back());
    // The stored lines are looked at only after a true result; nothing is expected of them
    // otherwise.
    if (!c.as_stored) continue;
    // A wrong count must stop the test here, because the loop below uses it to index the cue's own
    // lines.
    ASSERT_EQ(stored.count, static_cast<int>(c.cue.lines.size()));
    for (int k = 0; k < stored.count; k++) EXPECT_EQ(stored.lines[k], c.cue.lines[k]);
  }
}

TEST(ConvertStyling, DanmakuColourIsTheTextColourUnlessWhite) {
  // The font size of 25 is set as well, but the expected strings hold no "s=25": of the danmaku
  // fields, the colour alone reaches the style.
  test_cue red{0, 3000, {"red"}, {true, 1, 0xFF0000, 25.0f}};
  test_cue white{0, 3000, {"white"}, {true, 1, 0xFFFFFF, 25.0f}};
  test_view view(SUB_FORMAT_BILIBILI, {red, white});
  conv_styled_cue cue;
  ASSERT_TRUE(cue.read(view, 0));
  EXPECT_EQ(describe(cue), "[#ff0000]red");
  // Reading into the same object again must clear the red left by the first cue.
  ASSERT_TRUE(cue.read(view, 1));
  EXPECT_EQ(describe(cue), "[]white");
}

TEST(ConvertStyling, PlainTextJoinsLinesAndDropsBlankOnes) {
  // The line of spaces must leave no doubled line feed, and the last line gets none after it. The
  // second cue is a drawing without text.
  test_view view(SUB_FORMAT_ASS, {{0, 1000, {"{\\i1}Hello", "   ", "{\\b1}world"}}, {0, 1000, {"{\\p1}m 0 0"}}});
  conv_buffer out;
  ASSERT_TRUE(conv_plain_text(view, 0, out));
  EXPECT_EQ(out.view(), "Hello\nworld");
  conv_styled_cue cue;
  // A cue without visible text is still read successfully; it just has no lines.
  ASSERT_TRUE(cue.read(view, 1));
  EXPECT_EQ(cue.line_count(), 0);
}

TEST(ConvertStyling, AnOverlongFontNestingKeepsTheInnermostFonts) {
  std::string line;
  // The innermost tag has i = 39 and so the colour #000009. A reader that kept only the first
  // sixteen levels would show #000005 instead.
  for (int i = 0; i < 40; i++) line += "<font color=\"#00000" + std::to_string(i % 10) + "\">";
  line += "deep";
  for (int i = 0; i < 40; i++) line += "</font>";
  line += "out";
  test_view view(SUB_FORMAT_SRT, {{0, 1000, {line}}});
  conv_styled_cue cue;
  ASSERT_TRUE(cue.read(view, 0));
  // The first 14 characters end with the bracket after "deep", which shows that the closing tags
  // ended its run. The style of "out" is left open.
  EXPECT_EQ(describe(cue).substr(0, 14), "[#000009]deep[");
}

}  // namespace
