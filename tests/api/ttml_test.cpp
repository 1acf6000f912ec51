// TTML/DFXP through the public interface.
#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

using subtest::cue;
using subtest::cues;
using subtest::parse;
using subtest::warnings;

namespace {

// The warnings are compared as whole strings, so a change of wording in the parser has to be
// repeated here. Both strings must be defined before kCases, whose rows copy them at startup.
const std::string kTickWarning = "ttml: ttp:tickRate missing, defaulting to 10000";
const std::string kFrameWarning = "ttml: ttp:frameRate missing, defaulting to 25";

// The last two members have defaults, so most rows stop after expected. The rows are filled by
// position: one that sets tt_attrs without expecting a warning has to write {} for warnings first.
struct ttml_case {
  const char *name;
  // It needn't be balanced: several rows leave a div, a paragraph or a comment open on purpose.
  std::string body;  // placed inside <tt ...><body> ... </body></tt>
  // An empty list doesn't just mean zero cues; it makes the test expect SUB_ERR_NO_CUES and its
  // message.
  std::vector<cue> expected;
  std::vector<std::string> warnings = {};
  // Must start with a space when it isn't empty, because document() pastes it directly behind the
  // closing quote of the xmlns attribute.
  std::string tt_attrs = "";
};

std::string document(const ttml_case &c) {
  return "<?xml version=\"1.0\"?>\n<tt xmlns=\"http://www.w3.org/ns/ttml\"" + c.tt_attrs + ">\n<body>\n" + c.body +
         "\n</body>\n</tt>\n";
}

// By default 25f is 1000 ms and 10t is 1 ms. With frame rate 30 and multiplier 1000 1001 the rate
// is 30000/1001, so 30f is 1001 ms. In a div beginning at 10s, a paragraph's 1s is shifted to
// 11000, but 12s, already past the div's begin, stays 12000. An open end runs to the next
// paragraph's begin if that is later, else for 3 seconds, so 4500 gives 7500, unless a container
// or the 32-bit limit ends it sooner. Where the context supplies times, 00:00:05:10 at 30 frames
// is 5333 ms.
const ttml_case kCases[] = {
    {"clock_times", "<p begin=\"00:00:01.000\" end=\"00:00:02.500\">Hi</p>", {{1000, 2500, {"Hi"}}}},
    {"begin_and_dur", "<p begin=\"1s\" dur=\"2s\">x</p>", {{1000, 3000, {"x"}}}},
    {"unreadable_end_lets_dur_decide", "<p begin=\"1s\" end=\"x\" dur=\"2s\">x</p>", {{1000, 3000, {"x"}}}},
    {"clock_dur_read_from_context", "<p begin=\"1s\" dur=\"00:00:02\">x</p>", {{1000, 3000, {"x"}}}},
    {"only_end", "<p end=\"2s\">x</p>", {{0, 2000, {"x"}}}},
    {"end_before_begin", "<p begin=\"2s\" end=\"1s\">x</p>", {}},
    {"blank_text", "<p begin=\"1s\" end=\"2s\"> \t </p><p begin=\"1s\" end=\"2s\"><span/><br/></p>", {}},
    {"frames_field_ignored", "<p begin=\"00:00:01:12\" end=\"00:00:02\">x</p>", {{1000, 2000, {"x"}}}},
    {"single_quotes", "<p begin='1s' end='2s'>x</p>", {{1000, 2000, {"x"}}}},
    {"closing_tag_any_case_longer_name_is_markup",
     "<p begin=\"1s\" end=\"2s\">a</P><p begin=\"2s\" end=\"3s\">b</pre>c</p>",
     {{1000, 2000, {"a"}}, {2000, 3000, {"bc"}}}},
    {"br_breaks_line_span_dropped",
     "<p begin=\"1s\" end=\"2s\">a<br/>b <span tts:color=\"red\">c</span></p>",
     {{1000, 2000, {"a\nb c"}}}},
    {"br_spellings",
     "<p begin=\"00:00:12.410\" end=\"00:00:16.250\">just one<br />topic</p>"
     "<p begin=\"1s\" end=\"2s\"><span>des poux</span><br/><span>chez</span></p>"
     "<p begin=\"2s\" end=\"3s\">a<br>b<tt:br/>c<BR/></p>",
     {{12410, 16250, {"just one\ntopic"}}, {1000, 2000, {"des poux\nchez"}}, {2000, 3000, {"a\nb\nc"}}}},
    {"entities", "<p begin=\"1s\" end=\"2s\">a &amp; b &lt;3</p>", {{1000, 2000, {"a & b <3"}}}},
    {"source_line_break_stays_in_line", "<p begin=\"1s\" end=\"2s\">one\n  two</p>", {{1000, 2000, {"one\n  two"}}}},
    {"upper_case_names", "<P BEGIN=\"1s\" END=\"2s\">x</P>", {{1000, 2000, {"x"}}}},
    {"not_elements",
     "<pre begin=\"1s\" end=\"2s\">a</pre><p/><ttml ttp:tickRate=\"0\"/><p begin=\"10t\" end=\"20000t\">b</p>",
     {{1, 2000, {"b"}}},
     {kTickWarning}},
    {"inner_p_is_text_of_outer",
     "<p begin=\"1s\" end=\"2s\">a <p begin=\"3s\" end=\"4s\">b</p>",
     {{1000, 2000, {"a b"}}}},
    {"no_close_anywhere", "<p begin=\"1s\" end=\"2s\">a <p begin=\"3s\" end=\"4s\">b", {}},
    {"cues_in_document_order",
     "<p begin=\"5s\" end=\"6s\">late</p><p begin=\"1s\" end=\"2s\">early</p>",
     {{5000, 6000, {"late"}}, {1000, 2000, {"early"}}}},
    {"frames_default_warns_once",
     "<p begin=\"25f\" end=\"50f\">a</p><p begin=\"75f\" end=\"100f\">b</p>",
     {{1000, 2000, {"a"}}, {3000, 4000, {"b"}}},
     {kFrameWarning}},
    {"ticks_default_warns_once",
     "<p begin=\"10000t\" end=\"20000t\">a</p><p begin=\"30000t\" dur=\"1t\">b</p>",
     {{1000, 2000, {"a"}}},
     {kTickWarning}},
    {"frame_rate_multiplier",
     "<p begin=\"30f\" end=\"60f\">x</p>",
     {{1001, 2002, {"x"}}},
     {},
     " ttp:frameRate=\"30\" ttp:frameRateMultiplier=\"1000 1001\""},
    {"multiplier_without_rate_ignored",
     "<p begin=\"25f\" end=\"50f\">x</p>",
     {{1000, 2000, {"x"}}},
     {kFrameWarning},
     " ttp:frameRateMultiplier=\"1 2\""},
    {"tick_rate_zero_unreadable_no_warning",
     "<p begin=\"1t\" end=\"2s\">x</p>",
     {{0, 2000, {"x"}}},
     {},
     " ttp:tickRate=\"0\""},
    {"tick_rate", "<p begin=\"60t\" end=\"120t\">x</p>", {{1000, 2000, {"x"}}}, {}, " ttp:tickRate=\"60\""},
    {"div_offset",
     "<div begin=\"10s\"><p begin=\"1s\" end=\"2s\">a</p><p begin=\"12s\" end=\"13s\">b</p>"
     "<p begin=\"5s\" end=\"12s\">c</p><p begin=\"1s\" dur=\"2s\">d</p></div><p begin=\"1s\" end=\"2s\">e</p>",
     {{11000, 12000, {"a"}}, {12000, 13000, {"b"}}, {15000, 22000, {"c"}}, {11000, 13000, {"d"}}, {1000, 2000, {"e"}}}},
    {"nested_div_offsets",
     "<div begin=\"10s\"><div begin=\"5s\"><p begin=\"1s\" end=\"2s\">a</p></div></div>",
     {{16000, 17000, {"a"}}}},
    {"unsupported_time_container",
     "<div begin=\"10s\"><div timeContainer=\"seq\" begin=\"5s\"><p begin=\"1s\" end=\"2s\">a</p></div>"
     "<p begin=\"1s\" end=\"2s\">b</p></div>",
     {{11000, 12000, {"a"}}, {1000, 2000, {"b"}}},
     {"ttml: timeContainer=\"seq\" unsupported, div begin ignored"}},
    {"par_time_container",
     "<div timeContainer=\"PAR\" begin=\"10s\"><p begin=\"1s\" end=\"2s\">a</p></div>",
     {{11000, 12000, {"a"}}}},
    {"tt_begin_not_an_offset", "<p begin=\"1s\" end=\"2s\">a</p>", {{1000, 2000, {"a"}}}, {}, " begin=\"10s\""},
    {"ninth_div_level_records_nothing",
     "<div begin=\"1s\"><div><div><div><div><div><div><div begin=\"2s\"><div begin=\"100s\">"
     "<p begin=\"0.5s\" end=\"0.6s\">a</p></div><p begin=\"0.5s\" end=\"0.6s\">b</p>",
     {{3500, 3600, {"a"}}, {1500, 1600, {"b"}}}},
    {"close_div_without_open",
     "</div></div><div begin=\"2s\"><p begin=\"1s\" end=\"1.5s\">a</p>",
     {{3000, 3500, {"a"}}}},
    {"nan_and_infinity_unreadable",
     "<p begin=\"nans\" end=\"2s\">a</p><p begin=\"1s\" end=\"infs\">b</p><p begin=\"1s\" dur=\"1e400s\">c</p>",
     {{0, 2000, {"a"}}}},
    {"beyond_32_bits_unusable",
     "<p begin=\"1s\" end=\"2147483.648s\">a</p><p begin=\"1s\" end=\"2147483.647s\">b</p>"
     "<p begin=\"2147483s\" dur=\"1s\">c</p>",
     {{1000, 2147483647, {"b"}}}},
    {"offset_pushes_span_past_32_bits",
     "<div begin=\"2147483s\"><p begin=\"1s\" end=\"2s\">a</p><p begin=\"1s\" end=\"0.5s\">b</p></div>",
     {}},
    {"comments_hold_no_elements",
     "<!-- <p begin=\"1s\" end=\"2s\">old</p> --><!-- a <div begin=\"9s\"> or <p> in prose -->"
     "<p begin=\"3s\" end=\"4s\">Lara.</p><p begin=\"5s\" end=\"6s\">a <!-- x --> b</p>",
     {{3000, 4000, {"Lara."}}, {5000, 6000, {"a  b"}}}},
    {"comment_left_open_is_text", "<!-- <p begin=\"1s\" end=\"2s\">x</p>", {{1000, 2000, {"x"}}}},
    // Paragraphs their own attributes leave without a span, timed from their
    // context.
    {"begin_only_ends_at_next_begin",
     "<div><p begin=\"00:00:01.00\">one</p><p begin=\"00:00:04.50\">two</p></div>",
     {{1000, 4500, {"one"}}, {4500, 7500, {"two"}}}},
    {"open_end_with_next_not_later", "<div><p>a</p><p>b</p></div>", {{0, 3000, {"a"}}, {0, 3000, {"b"}}}},
    {"open_end_keeps_document_order",
     "<p begin=\"1s\">a</p><p begin=\"5s\" end=\"6s\">b</p><p begin=\"9s\"> </p><p begin=\"2s\">c</p>",
     {{1000, 5000, {"a"}}, {5000, 6000, {"b"}}, {2000, 5000, {"c"}}}},
    {"open_end_cut_at_32_bits", "<p begin=\"2147483s\">x</p>", {{2147483000, 2147483647, {"x"}}}},
    {"div_times_inherited",
     "<div begin=\"00:01:09.583\" end=\"00:01:11.125\"><p>Lara.</p></div>"
     "<div begin=\"00:03:00.000\" end=\"00:03:30.000\"><p dur=\"00:00:04.000\">dur</p></div>"
     "<div begin=\"240s\"><div begin=\"2s\" end=\"5s\"><p>nested</p></div></div>",
     {{69583, 71125, {"Lara."}}, {180000, 184000, {"dur"}}, {242000, 245000, {"nested"}}}},
    {"container_end_cuts",
     "<div end=\"10s\"><div dur=\"20s\"><p begin=\"5s\" dur=\"00:00:15\">a</p>"
     "<p begin=\"10s\" dur=\"00:00:15\">gone</p></div></div>",
     {{5000, 10000, {"a"}}}},
    {"seq_container",
     "<div timeContainer=\"seq\"><p dur=\"00:00:02\">a</p><p begin=\"1s\" timeContainer=\"seq\">gone</p>"
     "<div dur=\"3s\"><p>b</p></div><p dur=\"00:00:01\">c</p><p>d</p></div>",
     {{0, 2000, {"a"}}, {3000, 6000, {"b"}}, {6000, 7000, {"c"}}, {7000, 10000, {"d"}}}},
    {"timed_spans",
     "<p><span begin=\"1s\" end=\"2s\">a</span> <span>b</span> <span begin=\"3s\" end=\"4s\">c</span></p>"
     "<p begin=\"10s\"><span><span begin=\"1s\" end=\"2s\">n</span></span></p>",
     {{1000, 4000, {"a b c"}}, {11000, 12000, {"n"}}}},
    {"unused_context_raises_no_warning",
     "<div end=\"100t\"><p begin=\"1s\" end=\"2s\">a</p></div>",
     {{1000, 2000, {"a"}}}},
    {"used_context_warns", "<div end=\"20000t\"><p>b</p></div>", {{0, 2000, {"b"}}}, {kTickWarning}},
    // A clock time's frames field counts where the context times a
    // paragraph; a sub-frame part does not.
    {"context_counts_frames",
     "<p begin=\"00:00:02:15\" end=\"00:00:04:00\">kept</p><p begin=\"00:00:05:10\" dur=\"00:00:02:10\">a</p>"
     "<div begin=\"00:00:10:03\"><p dur=\"00:00:01:00.50\">b</p></div>",
     {{2000, 4000, {"kept"}}, {5333, 7666, {"a"}}, {10100, 11100, {"b"}}},
     {},
     " ttp:frameRate=\"30\""},
    {"context_frames_default_rate",
     "<p begin=\"1s\" dur=\"00:00:01:05\">a</p>",
     {{1000, 2200, {"a"}}},
     {kFrameWarning}},
    {"context_zero_frames_need_no_rate", "<p begin=\"1s\" dur=\"00:00:01:00\">a</p>", {{1000, 2000, {"a"}}}},
    {"prefixed_elements_unknown", "<tt:p begin=\"1s\" end=\"2s\">a</tt:p>", {}},
    // Lines kept where they stand in the text, ended where the next bytes
    // are the closing tag, a blank, or the cut at 65535 bytes.
    {"lines_in_place_end_at_their_closing_tags",
     "<p begin=\"1s\" end=\"2s\">a</p><p begin=\"2s\" end=\"3s\"> b </p><p begin=\"3s\" end=\"4s\">c\n</p>"
     "<p begin=\"4s\" end=\"5s\">d<br/>e</p><p begin=\"5s\" end=\"6s\">f</p>",
     {{1000, 2000, {"a"}}, {2000, 3000, {"b"}}, {3000, 4000, {"c"}}, {4000, 5000, {"d\ne"}}, {5000, 6000, {"f"}}}},
    {"line_cut_at_65535_bytes_then_the_next_paragraph",
     "<p begin=\"1s\" end=\"2s\">" + std::string(65540, 'x') + "</p><p begin=\"2s\" end=\"3s\">next</p>",
     {{1000, 2000, {std::string(65535, 'x')}}, {2000, 3000, {"next"}}}},
    {"open_line_in_place_ended_by_the_next_paragraph",
     "<div><p begin=\"1s\">a</p><p begin=\"2s\">b</p></div>",
     {{1000, 2000, {"a"}}, {2000, 5000, {"b"}}}},
};

class TtmlCases : public ::testing::TestWithParam<ttml_case> {};

TEST_P(TtmlCases, Parses) {
  const ttml_case &c = GetParam();
  // The code is kept instead of asserted at once, since rows without cues expect a failure and
  // their cue and warning lists are compared as well.
  int rc = parse(document(c), SUB_FORMAT_TTML);
  EXPECT_EQ(cues(), c.expected);
  EXPECT_EQ(warnings(), c.warnings);
  // The row itself chooses the outcome, so a paragraph that is dropped alone in its document must
  // turn the whole parse into an error.
  if (c.expected.empty()) {
    EXPECT_EQ(rc, SUB_ERR_NO_CUES);
    EXPECT_STREQ(sub_last_error(), "no TTML cues");
  } else {
    EXPECT_EQ(rc, SUB_OK) << sub_last_error();
    EXPECT_EQ(sub_detected_format(), SUB_FORMAT_TTML);
  }
}

INSTANTIATE_TEST_SUITE_P(Ttml, TtmlCases, ::testing::ValuesIn(kCases), subtest::case_name());

// Each default is warned about once per parse, not once per process, so the second round must
// bring both warnings again and not add to the first round's. The frame warning comes first
// because begin, in frames, is read before end, in ticks: 25f is 1000 ms and 20000t is 2000 ms.
TEST(Ttml, WarningsReturnWithEachParse) {
  const std::string doc = "<tt><body><p begin=\"25f\" end=\"20000t\">x</p></body></tt>";
  for (int i = 0; i < 2; i++) {
    ASSERT_EQ(parse(doc, SUB_FORMAT_TTML), SUB_OK);
    EXPECT_EQ(warnings(), (std::vector<std::string>{kFrameWarning, kTickWarning}));
  }
}

// A tag that reaches the end of the input without its '>' stops the scan. What was read before it
// counts, so the result is SUB_OK with the first cue and not an error. The second input shows the
// same for a tag that isn't a paragraph.
TEST(Ttml, ElementWithoutCloseEndsScanKeepingCues) {
  ASSERT_EQ(parse("<p begin=\"1s\" end=\"2s\">a</p><p begin=\"3s\" end=\"4s\"", SUB_FORMAT_TTML), SUB_OK);
  EXPECT_EQ(cues(), (std::vector<cue>{{1000, 2000, {"a"}}}));
  ASSERT_EQ(parse("<p begin=\"1s\" end=\"2s\">a</p><body", SUB_FORMAT_TTML), SUB_OK);
  EXPECT_EQ(cues(), (std::vector<cue>{{1000, 2000, {"a"}}}));
}

TEST(Ttml, LongParagraphTextIsCut) {
  std::string text(70000, 'x');
  ASSERT_EQ(parse("<p begin=\"1s\" end=\"2s\">" + text + "</p>", SUB_FORMAT_TTML), SUB_OK);
  // This has to be an ASSERT: for a missing line sub_cue_line returns null, and building a
  // std::string from null is undefined.
  ASSERT_EQ(sub_cue_line_count(0), 1);
  EXPECT_EQ(std::string(sub_cue_line(0, 0)), std::string(65535, 'x'));
}

// Only a TTML document gives paragraphs their times from the context:
// YouTube's srv3 has body and p elements too.
TEST(Ttml, ContextTimesNeedTheTtRoot) {
  // The paragraph has t and d but neither begin nor end, so it has no span of its own, and without
  // a tt root none is derived for it.
  EXPECT_EQ(parse("<timedtext format=\"3\"><body><p t=\"31167\" d=\"7304\">x</p></body></timedtext>", SUB_FORMAT_TTML),
            SUB_ERR_NO_CUES);
  // The root may carry a namespace prefix. The paragraph has no times and no later one follows, so
  // it starts at 0 and gets the 3 seconds of an open end.
  ASSERT_EQ(
      parse("<tt:tt xmlns:tt=\"http://www.w3.org/ns/ttml\"><body><div><p>x</p></div></body></tt:tt>", SUB_FORMAT_TTML),
      SUB_OK);
  EXPECT_EQ(cues(), (std::vector<cue>{{0, 3000, {"x"}}}));
}

TEST(Ttml, BodyTimesInherited) {
  // The body runs from 1s for 4s, that is from 1000 to 5000, and x takes over that span. y begins
  // 2s into the body, at 3000; its 9 seconds would reach 12000 and are cut at the body's end.
  ASSERT_EQ(parse("<tt><body begin=\"1s\" dur=\"4s\"><p>x</p><p begin=\"2s\" dur=\"00:00:09\">y</p></body></tt>",
                  SUB_FORMAT_TTML),
            SUB_OK);
  EXPECT_EQ(cues(), (std::vector<cue>{{1000, 5000, {"x"}}, {3000, 5000, {"y"}}}));
}

// What a parse gives, in full, for comparing two spellings of a document.
struct parse_result {
  // It is compared too, so two spellings that both give no cues must also fail alike.
  int rc;
  std::vector<cue> cues;
  std::vector<std::string> warnings;
  std::string error;
  // The defaulted comparison needs C++20 and covers the members one by one, so a member added
  // later is compared without further work.
  bool operator==(const parse_result &) const = default;
};

// Copies the whole outcome into strings and vectors of its own, because the next parse replaces
// the state behind the accessors. EXPECT_EQ takes two of these results, and C++ leaves open which
// of two function arguments is evaluated first, so each call has to be complete in itself.
parse_result parse_ttml(const std::string &doc) {
  // The parse has to come before the accessors in the return statement, which report on it.
  int rc = parse(doc, SUB_FORMAT_TTML);
  // The null test guards the std::string constructor, which must not be given a null pointer.
  return {rc, cues(), warnings(), sub_last_error() ? sub_last_error() : ""};
}

// A paragraph that starts <p begin="..." end="..." gives what the same
// paragraph written <P begin=... gives (read by the attribute lookup
// alone): whatever its values hold, whatever the rest of its tag holds
// (dur, timeContainer, those names inside other values or longer names),
// wherever the 511 bytes the lookup reads end, and with the document cut
// anywhere in it, and in whatever containers it stands.
TEST(Ttml, UsualParagraphStartReadsAsAnyOther) {
  // Fillers for the limit of 63 bytes per value. With k62 before 1500ms only the 1 still fits, so
  // the unit is lost; k62 and one more digit, or k63 alone, fill the limit exactly.
  const std::string k62(62, '0'), k63(63, '0');
  // What follows "<p" in the tested paragraph, which is why each entry starts with a space. In the
  // three entries with repeated p and no dur, s=\" takes 4 bytes after the value of end, then come
  // 57, 58 or 59 letters and a quote, so the '>' is the 63rd, 64th or 65th byte.
  const std::string kTails[] = {
      " begin=\"00:00:01.000\" end=\"00:00:02.500\">x</p>",
      " begin=\"00:00:01.000\" end=\"00:00:02.500\" style=\"s1\">x<br/>y</p>",
      " begin=\"1s\" end=\"x\" dur=\"2s\">x</p>",
      " begin=\"1s\" end=\"\" dur=\"2s\">x</p>",
      " begin=\"\" end=\"\">x</p>",
      " begin=\"1s\" end=\"2s\" timeContainer=\"seq\"><span begin=\"1s\" end=\"2s\">x</span></p>",
      " begin=\"\" end=\"\" title='dur=\"3s\"'>x</p>",
      " begin=\"1s\" end=\"2s\"dur=\"5s\">x</p>",
      " begin=\"1s\" end=\"\" xdur=\"5s\">x</p>",
      " begin=\"1s\" end=\"2s\" begin=\"3s\" end=\"4s\">x</p>",
      " begin=\"a=b\" end=\"2s\" dur=\"1s\">x</p>",
      " begin=\"1sdur=\" end=\"2s\">x</p>",  // an '=' the lookup reads as dur's
      " begin=\"1s\" end=\"3sdur=\">x</p>",
      " begin=\"1s\" end=\"a=b\" dur=\"1s\">x</p>",
      " begin=\"1s>\" end=\"2s\">x</p>",
      " begin=\"1s\" end=\"2>s\">x</p>",
      " begin=\"1s\" end='2s'>x</p>",
      " begin=\"1s\">x</p>",
      " begin=\"1s\"  end=\"2s\">x</p>",
      " begin=\"" + k62 + "1500ms\" end=\"9s\">x</p>",  // values cut at 63 bytes
      " begin=\"1s\" end=\"" + k62 + "2500ms\">x</p>",
      " begin=\"1s\" end=\"" + k63 + "\">x</p>",
      " begin=\"" + k62 + "1\" end=\"" + k62 + "2\">x</p>",
      " begin=\"" + k62 + "\" end=\"" + k62.substr(1) + "\">x</p>",
      " begin=\"1s\" end=\"2s\"",
      // Clock times, and after them what the tail may hold: names ending in
      // 'r' as dur and timeContainer do, a '>' in a value, a '>' before,
      // at and past the 64th byte of the tail.
      " begin=\"00:00:01.000\" end=\"00:00:02.500\" xml:id=\"c1\">x</p>",
      " begin=\"00:00:01.000\" end=\"00:00:02.500\" tts:color=\"red\">x</p>",
      " begin=\"00:00:01.000\" end=\"00:00:02.500\" DUR=\"1s\">x</p>",
      " begin=\"00:00:01.000\" end=\"00:00:02.500\" dur=\"00:00:00.500\" style=\"s1\">x</p>",
      " begin=\"00:00:01.000\" end=\"00:00:02.500\" timeContainer=\"seq\">x</p>",
      " begin=\"00:00:01.000\" end=\"00:00:02.500\" TIMECONTAINER='seq'>x</p>",
      " begin=\"00:00:01.000\" end=\"00:00:02.500\" title=\"a>b\" dur=\"1s\">x</p>",
      " begin=\"00:00:01.000\" end=\"00:00:02.500\" s=\"" + std::string(57, 'p') + "\">x</p>",
      " begin=\"00:00:01.000\" end=\"00:00:02.500\" s=\"" + std::string(58, 'p') + "\">x</p>",
      " begin=\"00:00:01.000\" end=\"00:00:02.500\" s=\"" + std::string(59, 'p') + "\">x</p>",
      " begin=\"00:00:01.000\" end=\"00:00:02.500\" s=\"" + std::string(59, 'p') + "\" dur=\"1s\">x</p>",
      " begin=\"000:00:01.000\" end=\"0:00:02.500\">x</p>",
      " begin=\"00:00:01,000\" end=\"99:59:59,999\">x</p>",
      " begin=\"00:00:01.000\" end=\"00:00:02.5000\">x</p>",
      " begin=\"00:00:01.000\" end=\"00:00:02.500'>x</p>",
      " begin=\"00:00:01.000\"  end=\"00:00:02.500\">x</p>",
      " begin=\"00:00:01.000\" end=\"0x:00:02.500\">x</p>",
      " begin=\"00:00:01.00x\" end=\"00:00:02.500\">x</p>",
      " begin=\"00:00:01.000\" end=\"2.5s\">x</p>",
      " begin=\"00:00:01:12\" end=\"00:00:02.500\">x</p>",
      " begin=\"00:00:03.000\" end=\"00:00:02.500\">x</p>",
      " begin=\"00:00:01.000\" end=\"00:00:02.500\"><span begin=\"1s\" end=\"2s\">x</span></p>",
  };
  // The paragraph's containers time it too: a div's begin shifts it, a seq
  // container places it after the one before, an end cuts it or leaves it
  // outside, and a default rate met there is warned about.
  const std::string kContexts[] = {
      "<tt><body><div>\n<p begin=\"0s\" end=\"1s\">first</p><p",
      "<tt><body><div begin=\"00:00:05.000\">\n<p begin=\"0s\" end=\"1s\">first</p><p",
      "<tt><body><div timeContainer=\"seq\">\n<p begin=\"0s\" end=\"1s\">first</p><p",
      "<tt><body end=\"00:00:01.800\"><div>\n<p begin=\"0s\" end=\"1s\">first</p><p",
      "<tt><body><div begin=\"20f\" end=\"3s\">\n<p begin=\"0s\" end=\"1s\">first</p><p",
  };
  // Nothing here says what a tail should give; the test only demands that both spellings agree.
  // The right results themselves are checked by kCases.
  for (const std::string &tail : kTails) {
    for (const std::string &context : kContexts) {
      // The paragraph behind the tested one gives an open end something to run to, and in the tail
      // without a '>' its own "<p>" supplies the one that closes the tag.
      const std::string body = context + tail + "<p>after</p>\n</div></body></tt>";
      std::string upper = body;
      // Each context ends in "<p", so its last character is the letter of the tested tag.
      // Searching for the last "<p" would hit the paragraph named after instead. Tag names are
      // read in any case, so only the route through the parser may differ, not the result.
      upper[context.size() - 1] = 'P';
      EXPECT_EQ(parse_ttml(body), parse_ttml(upper)) << context << tail;
    }
    // The attributes up to the first '>'. For a tail without one, find gives npos and min brings
    // it back to the size. Where the '>' stands inside a value, as in \"1s>\", the cut falls
    // within the quotes and the padding lands there; that is fine, as both spellings get the same
    // text.
    const std::string attrs = tail.substr(0, std::min(tail.find('>'), tail.size()));
    const std::string rest = tail.substr(attrs.size());
    // A dur after a padding attribute, its '=' from the 503rd to the 512th
    // byte of the tag: its value is cut or lost at the 511th.
    for (size_t dur_eq = 502; dur_eq <= 512; dur_eq++) {
      // before_pad counts "<p", the attributes and the four bytes of s=\" with its space;
      // after_pad counts the closing quote, a space and dur. The '=' then stands at offset dur_eq,
      // counted from 0 at the '<'. With begin=\"1s\" alone attrs has 11 bytes, before_pad is 17,
      // and for 502 the padding is 502 - 17 - 5 = 480 letters.
      const size_t before_pad = 2 + attrs.size() + 4, after_pad = 5;
      // The subtraction is unsigned: a tail with more than 491 bytes of attributes would make it
      // wrap round to a huge count, so new tails have to stay below that.
      const std::string padded =
          attrs + " s=\"" + std::string(dur_eq - before_pad - after_pad, 'p') + "\" dur=\"7s\"" + rest;
      for (const std::string &t : {tail, padded}) {
        const std::string body = "<tt><body><div>\n<p begin=\"0s\" end=\"1s\">first</p><p" + t + "\n</div></body></tt>";
        std::string upper = body;
        // No paragraph follows the tested one in this body, so the last "<p" is the right one; a
        // span or a closing tag doesn't match it.
        upper[upper.rfind("<p") + 1] = 'P';
        EXPECT_EQ(parse_ttml(body), parse_ttml(upper)) << t;
        // The cuts below cost two parses for each byte, and the plain tail comes round again for
        // every dur_eq, so they run just once per tail and never for the padded form.
        if (dur_eq != 502 || t != tail) continue;
        // Starts with the document ending just before the tested "<p" and adds one byte at a time,
        // so the end falls once at each place in the tag, its values, the text and the closing
        // tags. The uncut document was compared above, hence the strict bound.
        for (size_t len = body.find("<p" + t); len < body.size(); len++)
          EXPECT_EQ(parse_ttml(body.substr(0, len)), parse_ttml(upper.substr(0, len))) << t << " cut at " << len;
      }
    }
  }
}

TEST(Ttml, NulEndsTheDocument) {
  // The length argument is needed to get the NUL and what follows it into the string. Unlike in
  // SubRip, where reading resumes on the next line, the NUL ends the whole document here.
  const std::string doc("<p begin=\"1s\" end=\"2s\">a</p>\0<p begin=\"3s\" end=\"4s\">b</p>", 56);
  ASSERT_EQ(subtest::parse(doc, SUB_FORMAT_TTML), SUB_OK);
  EXPECT_EQ(cues(), (std::vector<cue>{{1000, 2000, {"a"}}}));
}

}  // namespace
