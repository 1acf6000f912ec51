// Each writer's output for a few constructed cues, byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "convert_support.h"

namespace {

// Cues with every kind of styling: italic across two lines, a coloured
// word, a font and size, strike-through, top alignment, an explicit position.
test_view styled_cues() {
  // The third cue has \pos after its first text, yet it places the whole cue. The second ends at
  // 5005 ms, which shows the targets that keep milliseconds apart from those that keep hundredths.
  return test_view(SUB_FORMAT_ASS, {
                                       {1000, 3500, {"{\\i1}Hello", "world{\\i0}"}},
                                       {4000, 5005, {"{\\an8}{\\c&H00FFFF&}yellow{\\c} & <not a tag>"}},
                                       {6000, 7000, {"{\\fnArial\\fs30\\s1}font{\\r} {\\pos(10,20)}x"}},
                                   });
}

struct writer_case {
  conv_target target;
  const char *expected;
};

// What a target cannot carry is left out while the text stays: SRT drops the position, WebVTT also
// the font, size and strike-through. Top alignment becomes {\an8} in SRT, line:0 in WebVTT and
// "align":8 in JSON. LRC joins the lines of a cue with a space and cuts 5005 ms to [00:05.00].
const writer_case kWriters[] = {
    {conv_target::srt,
     "1\n00:00:01,000 --> 00:00:03,500\n<i>Hello</i>\n<i>world</i>\n\n"
     "2\n00:00:04,000 --> 00:00:05,005\n{\\an8}<font color=\"#ffff00\">yellow</font> & <not a tag>\n\n"
     "3\n00:00:06,000 --> 00:00:07,000\n<font face=\"Arial\" size=\"30\"><s>font</s></font> x\n\n"},
    {conv_target::vtt,
     "WEBVTT\n\n"
     "00:00:01.000 --> 00:00:03.500\n<i>Hello</i>\n<i>world</i>\n\n"
     "00:00:04.000 --> 00:00:05.005 line:0\n<c.yellow>yellow</c> &amp; &lt;not a tag&gt;\n\n"
     "00:00:06.000 --> 00:00:07.000\nfont x\n\n"},
    {conv_target::lrc,
     "[00:01.00]Hello world\n[00:03.50]\n[00:04.00]yellow & <not a tag>\n[00:05.00]\n[00:06.00]font x\n"
     "[00:07.00]\n"},
    {conv_target::text, "Hello\nworld\n\nyellow & <not a tag>\n\nfont x\n\n"},
    {conv_target::json,
     "{\"format\":\"ass\",\"cues\":["
     "{\"start\":1000,\"end\":3500,\"lines\":[\"Hello\",\"world\"],\"spans\":["
     "{\"line\":0,\"text\":\"Hello\",\"italic\":true},{\"line\":1,\"text\":\"world\",\"italic\":true}]},"
     "{\"start\":4000,\"end\":5005,\"lines\":[\"yellow & <not a tag>\"],\"align\":8,\"spans\":["
     "{\"line\":0,\"text\":\"yellow\",\"color\":\"#ffff00\"},{\"line\":0,\"text\":\" & <not a tag>\"}]},"
     "{\"start\":6000,\"end\":7000,\"lines\":[\"font x\"],\"pos\":[10,20],\"spans\":["
     "{\"line\":0,\"text\":\"font\",\"strike\":true,\"font\":\"Arial\",\"size\":30},{\"line\":0,\"text\":\" x\"}]}]}"},
};

TEST(ConvertWriters, EachTargetWritesTheModelInItsOwnMarkup) {
  for (const writer_case &c : kWriters)
    EXPECT_EQ(convert_to(c.target, styled_cues(), conv_options_defaults()), c.expected)
        << "target " << static_cast<int>(c.target);
}

TEST(ConvertWriters, AssEventsCarryEveryStyleAndThePlacement) {
  std::string ass = convert_to(conv_target::ass, styled_cues(), conv_options_defaults());
  EXPECT_NE(ass.find("PlayResX: 1920\nPlayResY: 1080\n"), std::string::npos);
  EXPECT_NE(ass.find("[V4+ Styles]\nFormat: Name, Fontname, Fontsize,"), std::string::npos);
  // Only the start of the style line is compared; its later fields are free to change.
  EXPECT_NE(ass.find("\nStyle: Default,Arial,60,&H00FFFFFF,"), std::string::npos) << ass;
  // An ASS override lasts across \N, so "world" needs no second {\i1}, unlike the SRT output,
  // where each line has its own tags. Placement comes in a block before the style, and {\r} ends a
  // style when plain text follows.
  const char *events[] = {
      "Dialogue: 0,0:00:01.00,0:00:03.50,Default,,0,0,0,,{\\i1}Hello\\Nworld\n",
      "Dialogue: 0,0:00:04.00,0:00:05.00,Default,,0,0,0,,{\\an8}{\\c&H00FFFF&}yellow{\\r} & <not a tag>\n",
      "Dialogue: 0,0:00:06.00,0:00:07.00,Default,,0,0,0,,{\\pos(10,20)}{\\s1\\fnArial\\fs30}font{\\r} x\n",
  };
  // Each event is searched for on its own, so their order is not checked here.
  for (const char *e : events) EXPECT_NE(ass.find(e), std::string::npos) << e << "\nin\n" << ass;
}

struct time_case {
  // The shift is added to both ends before they are held at 0: 1000 and 2000 with -1500 become 0
  // and 500. ASS cuts to hundredths, so 1001 and 1005 would both be 1.00 and the end moves to
  // 1.01. The largest int, 2147483647 ms, must still print as 596:31:23.647.
  int start, end, shift;
  const char *srt_times, *ass_times;
};

// Times: milliseconds kept, shifted, held at 0, a cue shorter than a
// hundredth kept one hundredth long in ASS, hours beyond two digits.
const time_case kTimes[] = {
    {1000, 2000, 0, "00:00:01,000 --> 00:00:02,000", "0:00:01.00,0:00:02.00"},
    {1234, 5678, 0, "00:00:01,234 --> 00:00:05,678", "0:00:01.23,0:00:05.67"},
    {1000, 2000, -1500, "00:00:00,000 --> 00:00:00,500", "0:00:00.00,0:00:00.50"},
    {-500, 500, 0, "00:00:00,000 --> 00:00:00,500", "0:00:00.00,0:00:00.50"},
    {1001, 1005, 0, "00:00:01,001 --> 00:00:01,005", "0:00:01.00,0:00:01.01"},
    {360000000, 360000001, 250, "100:00:00,250 --> 100:00:00,251", "100:00:00.25,100:00:00.26"},
    {35999999, 2147483647, 0, "09:59:59,999 --> 596:31:23,647", "9:59:59.99,596:31:23.64"},
};

TEST(ConvertWriters, TimesAreShiftedClampedAndKeptToEachTargetsPrecision) {
  for (const time_case &c : kTimes) {
    test_view view(SUB_FORMAT_SRT, {{c.start, c.end, {"x"}}});
    conv_options o = conv_options_defaults();
    o.shift_ms = c.shift;
    // The time pair is searched for inside the whole output, so headers and cue text play no part.
    EXPECT_NE(convert_to(conv_target::srt, view, o).find(c.srt_times), std::string::npos) << c.srt_times;
    EXPECT_NE(convert_to(conv_target::ass, view, o).find(c.ass_times), std::string::npos) << c.ass_times;
  }
}

TEST(ConvertWriters, CuesWithoutTextAreLeftOutOfTheTextFormats) {
  // The first cue has no lines and the second is only a drawing. Neither may use up an SRT number,
  // so "kept" is cue 1, and neither may leave a time tag in the LRC.
  test_view view(SUB_FORMAT_ASS, {{0, 1000, {}}, {1000, 2000, {"{\\p1}m 0 0 l 1 1"}}, {2000, 3000, {"kept"}}});
  EXPECT_EQ(convert_to(conv_target::srt, view, conv_options_defaults()), "1\n00:00:02,000 --> 00:00:03,000\nkept\n\n");
  EXPECT_EQ(convert_to(conv_target::lrc, view, conv_options_defaults()), "[00:02.00]kept\n[00:03.00]\n");
}

// Cues copied as stored and cues written from the model interleave in one
// numbering.
TEST(ConvertWriters, SrtNumbersPlainAndStyledCuesInOneSequence) {
  // The padded cue needs trimming and so cannot be copied as stored. The blank one is dropped
  // without taking a number, which makes the italic cue 3 and not 4.
  test_view view(SUB_FORMAT_SRT, {{0, 1000, {"plain", "two"}},
                                  {1000, 2000, {"  padded\t"}},
                                  {2000, 3000, {"   "}},
                                  {3000, 4000, {"<i>it</i>"}},
                                  {4000, 5000, {"last"}}});
  EXPECT_EQ(convert_to(conv_target::srt, view, conv_options_defaults()),
            "1\n00:00:00,000 --> 00:00:01,000\nplain\ntwo\n\n"
            "2\n00:00:01,000 --> 00:00:02,000\npadded\n\n"
            "3\n00:00:03,000 --> 00:00:04,000\n<i>it</i>\n\n"
            "4\n00:00:04,000 --> 00:00:05,000\nlast\n\n");
}

// Numbers as printf writes them, zero-padded to at least min_digits (at
// most 24), at every count of digits.
TEST(ConvertBuffer, NumbersHaveTheirDigitsAndPadding) {
  // The values sit where the digit count changes, such as 99 and 100, and go past 32 bits up to
  // the 20 digits of UINT64_MAX.
  const uint64_t values[] = {0, 7, 10, 99, 100, 1009, 65536, 999999, 1000000, 4294967296u, UINT64_MAX};
  for (uint64_t v : values) {
    // Padding never shortens a number: 7 with 3 gives "007", 1009 with 3 stays "1009". The 30
    // checks the cap, as the expected string is then padded to 24.
    for (int min_digits : {1, 3, 12, 30}) {
      conv_buffer out;
      out.append_uint(v, min_digits);
      char expected[40];
      snprintf(expected, sizeof expected, "%0*llu", min_digits < 24 ? min_digits : 24,
               static_cast<unsigned long long>(v));
      EXPECT_EQ(out.view(), expected) << v << " " << min_digits;
    }
  }
}

// Past a few MiB the buffer moves to a block of its own; every byte written
// before the move comes along.
TEST(ConvertBuffer, GrowingPastALargeBlockKeepsEveryByte) {
  conv_buffer out;
  std::string expected;
  for (uint32_t i = 0; expected.size() < (size_t{9} << 20); i++) {
    // The unsigned product wraps around, which is well defined, and gives pieces of changing
    // digits and length, so a lost or misplaced stretch would show in the comparison.
    std::string piece = std::to_string(i * 2654435761u) + (i % 3 ? " " : "\n");
    out.append(piece);
    expected += piece;
  }
  ASSERT_TRUE(out.ok());
  // Compared as a plain bool so that a failure does not print two strings of nine MiB.
  EXPECT_TRUE(out.view() == expected);
  size_t len = 0;
  // The block now belongs to the caller, who must free() it. The length leaves out the terminating
  // zero checked below.
  char *text = out.release(&len);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(len, expected.size());
  EXPECT_EQ(text[len], '\0');
  free(text);
}

TEST(ConvertWriters, LrcSharesOneLineBetweenCuesStartingTogetherAndEndsOverlapsAtTheNextStart) {
  // The cues are given out of order and must be sorted by start. 1000 and 1004 fall in the same
  // hundredth and share one line. "b" runs to 5000, but "later" starts at 3000, so no end tag is
  // written for it; only the last cue gets one, at 9000.
  test_view view(SUB_FORMAT_SRT, {{3000, 9000, {"later"}}, {1000, 2000, {"a"}}, {1004, 5000, {"b"}}});
  EXPECT_EQ(convert_to(conv_target::lrc, view, conv_options_defaults()),
            "[00:01.00]a b\n[00:03.00]later\n[00:09.00]\n");
}

// "[laughs]" right after a time tag would read as one more tag.
TEST(ConvertWriters, LrcKeepsALyricOpeningWithABracketText) {
  test_view view(SUB_FORMAT_SRT, {{1000, 2000, {"[laughs] ha"}}});
  std::string lrc = convert_to(conv_target::lrc, view, conv_options_defaults());
  EXPECT_EQ(lrc, "[00:01.00] [laughs] ha\n[00:02.00]\n");
  // Reading the output back shows that the added space is not part of the lyric. The parse must
  // succeed first, since sub_cue_line() reads the state it leaves.
  ASSERT_EQ(sub_parse(lrc.data(), lrc.size(), SUB_FORMAT_LRC, nullptr), SUB_OK);
  EXPECT_STREQ(sub_cue_line(0, 0), "[laughs] ha");
}

TEST(ConvertWriters, VttDefinesAClassForEveryColourWithoutOne) {
  // Red has a class name WebVTT already knows and needs no rule. #ff8000 has none, so its class is
  // named after its digits and defined in a STYLE block, which must stand before the first cue.
  test_view view(SUB_FORMAT_SRT, {{0, 1000, {"<font color=\"#ff8000\">o</font><font color=red>r</font>"}}});
  EXPECT_EQ(convert_to(conv_target::vtt, view, conv_options_defaults()),
            "WEBVTT\n\nSTYLE\n::cue(.cff8000) { color: #ff8000; }\n\n"
            "00:00:00.000 --> 00:00:01.000\n<c.cff8000>o</c><c.red>r</c>\n\n");
}

TEST(ConvertWriters, AssBracesInTextStayText) {
  test_view view(SUB_FORMAT_SRT, {{0, 1000, {"a {b} c"}}});
  std::string ass = convert_to(conv_target::ass, view, conv_options_defaults());
  // Plain braces would open an override block and hide the "b", so each is expected as a
  // different, three-byte character. The literal is split before "b" because the \x escape would
  // otherwise take that letter as another hex digit.
  EXPECT_NE(ass.find(",,a \xEF\xBD\x9B"
                     "b\xEF\xBD\x9D c\n"),
            std::string::npos)
      << ass;
}

}  // namespace
