// SubRip through the public interface.
#include <gtest/gtest.h>

#include "test_support.h"

using subtest::cue;
using subtest::cues;
using subtest::parse;

namespace {

// One row of the table. The text is a plain C string, so a row can't carry a NUL byte; that input
// needs a std::string built with a length, as in NulInsideLine.
struct srt_case {
  const char *name;
  const char *text;
  std::vector<cue> expected;
};

// Times are in milliseconds: 00:02:11,760 is 2 * 60000 + 11760 = 131760. A short fraction is
// filled up on the right, so .5 is 500 and .25 is 250. A digits-only line is judged by what
// follows it: the 2 directly before a timing line is a cue number and vanishes, while 2012 before
// "year" and 42 before a blank line stay text. The literal with the U+2028 bytes is split before C
// because C is a hex digit and would otherwise be read as part of the escape.
const srt_case kCases[] = {
    {"numbered", "1\n00:00:01,000 --> 00:00:02,500\nHello\n", {{1000, 2500, {"Hello"}}}},
    {"no index line", "00:00:01,000 --> 00:00:02,500\nHello\n", {{1000, 2500, {"Hello"}}}},
    {"two fields are minutes and seconds", "00:01,000 --> 00:02,000\nx", {{1000, 2000, {"x"}}}},
    {"short arrow", "00:00:01,000 -> 00:00:02,000\nx", {{1000, 2000, {"x"}}}},
    {"spaced arrow", "00:00:01,000 - > 00:00:02,000\nx", {{1000, 2000, {"x"}}}},
    {"tenths and hundredths", "00:00:01.5 --> 00:00:02.25\nx", {{1500, 2250, {"x"}}}},
    {"end before start is kept", "00:00:05,000 --> 00:00:01,000\nx", {{5000, 1000, {"x"}}}},
    {"coordinates ignored", "00:00:01,000 --> 00:00:02,000 X1:100 X2:200 Y1:10 Y2:50\nx", {{1000, 2000, {"x"}}}},
    {"timing line without text leaves no cue",
     "1\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:03,000 --> 00:00:04,000\nB",
     {{3000, 4000, {"B"}}}},
    {"timing line without blank line before it starts a cue",
     "00:00:01,000 --> 00:00:02,000\nA\n00:00:03,000 --> 00:00:04,000\nB",
     {{1000, 2000, {"A"}}, {3000, 4000, {"B"}}}},
    {"number right before such a timing line is its cue number",
     "1\n00:02:11,760 --> 00:02:13,161\nCan I get another\n2\n00:02:16,760 --> 00:02:18,360\nmore\n2012\nyear",
     {{131760, 133161, {"Can I get another"}}, {136760, 138360, {"more", "2012", "year"}}}},
    {"number at the end of a cue is text", "00:00:01,000 --> 00:00:02,000\nA\n42\n\n", {{1000, 2000, {"A", "42"}}}},
    {"timing lines in a row keep the cue that has text",
     "00:00:01,000 --> 00:00:02,000\n00:00:03,000 --> 00:00:04,000\nB\n5\n00:00:05,000 --> 00:00:06,000\n",
     {{3000, 4000, {"B"}}}},
    {"text after a blank line inside a cue continues it",
     "311\n00:16:46,465 --> 00:16:49,009\nUna vez que la gente se entere\n\nde que ustedes est\xC3\xA1n "
     "aqu\xC3\xAD,\n\n"
     "312\n00:16:49,092 --> 00:16:51,470\neste lugar\n\nen un maldito\nzool\xC3\xB3gico.\n\n\nmore",
     {{1006465, 1009009, {"Una vez que la gente se entere", "de que ustedes est\xC3\xA1n aqu\xC3\xAD,"}},
      {1009092, 1011470, {"este lugar", "en un maldito", "zool\xC3\xB3gico.", "more"}}}},
    {"text after a blank line gives a timing-only cue its text",
     "1\n00:00:01,000 --> 00:00:02,000\n\nHello\n",
     {{1000, 2000, {"Hello"}}}},
    {"numbered block without timing line is dropped",
     "1\n00:00:00,000 --> 00:00:01,234\nfirst\n\n2\nsecond\nsecond line\n\n3\n02:00:04,567 --> 02:00:08,901\nthird\n\n"
     "4\n             --> 02:00:10,901\nfourth\n\nafter the lost one",
     {{0, 1234, {"first"}}, {7204567, 7208901, {"third"}}}},
    {"a dropped numbered block ends the cue before it, so later text does not continue it",
     "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\nlost\n\nstray\n\n3\n00:00:03,000 --> 00:00:04,000\nB\n\nmore",
     {{1000, 2000, {"A"}}, {3000, 4000, {"B", "more"}}}},
    {"untimed text before any cue is dropped", "intro\n\n00:00:01,000 --> 00:00:02,000\nA", {{1000, 2000, {"A"}}}},
    {"lines before a timing line in a block are passed over",
     "00:00:01,000 --> 00:00:02,000\nA\n\nnot text\n00:00:03,000 --> 00:00:04,000\nB",
     {{1000, 2000, {"A"}}, {3000, 4000, {"B"}}}},
    {"blank line of spaces separates blocks, text trimmed",
     "00:00:01,000 --> 00:00:02,000\n  A\t\n \t \n00:00:03,000 --> 00:00:04,000\nB",
     {{1000, 2000, {"A"}}, {3000, 4000, {"B"}}}},
    {"markup kept", "00:00:01,000 --> 00:00:02,000\nHello <i>World</i>", {{1000, 2000, {"Hello <i>World</i>"}}}},
    {"CRLF, CR and U+2028 line ends",
     "00:00:01,000 --> 00:00:02,000\r\nA\r\rB\r\n\r\n00:00:03,000 --> 00:00:04,000\xE2\x80\xA8"
     "C",
     {{1000, 2000, {"A", "B"}}, {3000, 4000, {"C"}}}},
};

class SrtCases : public ::testing::TestWithParam<srt_case> {};

TEST_P(SrtCases, ParsesAsSrt) {
  const srt_case &c = GetParam();
  // The parse is asserted because cues() and the sub_ accessors take no handle and answer for the
  // latest parse; after a failure the comparisons below would say nothing useful about the row.
  ASSERT_EQ(parse(c.text, SUB_FORMAT_SRT), SUB_OK) << sub_last_error();
  EXPECT_EQ(cues(), c.expected);
  EXPECT_EQ(sub_detected_format(), SUB_FORMAT_SRT);
}

// GoogleTest wants a distinct name of letters, digits and underscores for each row, which the
// generator in the last argument has to supply.
INSTANTIATE_TEST_SUITE_P(Srt, SrtCases, ::testing::ValuesIn(kCases), subtest::case_name());

// Text without times can't become a cue. The failure must leave nothing that reads like a result:
// no cues, and -1 for the format.
TEST(Srt, TextWithoutTimingLineFails) {
  EXPECT_EQ(parse("just some\ntext\n", SUB_FORMAT_SRT), SUB_ERR_NO_CUES);
  EXPECT_STREQ(sub_last_error(), "no SRT cues");
  EXPECT_EQ(sub_cue_count(), 0);
  EXPECT_EQ(sub_detected_format(), -1);
}

TEST(Srt, NulInsideLine) {
  // The length argument carries the bytes behind the NUL into the string; the constructor from a
  // bare literal would stop after A. The NUL costs only the rest of its own line: B is lost, but C
  // on the next line is still read.
  const std::string text("00:00:01,000 --> 00:00:02,000\nA\0B\nC", 36);
  ASSERT_EQ(subtest::parse(text, SUB_FORMAT_SRT), SUB_OK);
  EXPECT_EQ(cues(), (std::vector<cue>{{1000, 2000, {"A", "C"}}}));
}

// Timing lines without a blank line before them, and text lines with a dash
// or an arrow-like "->", moved across 64-byte edges by a growing first
// line, so that each line in turn starts, ends and crosses an edge.
TEST(Srt, TimingLinesFoundAcrossTheBlockEdges) {
  // The growing line starts at byte 32 and the one after it at 33 + pad, so that one moves from
  // byte 34 to byte 173. Any 64 steps in a row put it at each position within a 64-byte block, and
  // 140 steps do so twice over.
  for (size_t pad = 1; pad <= 140; pad++) {
    std::string first(pad, 'a');
    std::string text = "1\n00:00:01,000 --> 00:00:02,000\n" + first + "\nno-dash here -> or there\n" +
                       "2\n00:00:03,000 --> 00:00:04,000\nB\n00:00:05,000 - > 00:00:06,000\nC\r\n" +
                       "00:00:07,000 -> 00:00:08,000";
    // ASSERT leaves the whole test at the first pad that fails to parse, while a wrong cue list
    // below is reported with its pad and the loop goes on.
    ASSERT_EQ(parse(text, SUB_FORMAT_SRT), SUB_OK) << sub_last_error();
    // The 2 goes as a cue number, the 00:00:05 line starts a cue without one, and the last timing
    // line, with no text before the end of the input, adds no cue.
    EXPECT_EQ(cues(), (std::vector<cue>{
                          {1000, 2000, {first, "no-dash here -> or there"}}, {3000, 4000, {"B"}}, {5000, 6000, {"C"}}}))
        << "pad " << pad;
  }
}

// Cues of one to twenty lines (a reader holds a few lines of a cue before it
// stores them), some of them digits only, between short cues; the long cue
// goes on after a blank line.
TEST(Srt, CuesOfAnyNumberOfLines) {
  for (int n = 1; n <= 20; n++) {
    std::vector<std::string> lines;
    std::string text = "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:03,000 --> 00:00:04,000\n";
    for (int i = 0; i < n; i++) {
      // The lines with index 3, 8, 13 and 18 are bare digits. When n is 4, 9, 14 or 19 such a line
      // is the last before the blank line, and it must stay text because no timing line follows it
      // directly.
      lines.push_back(i % 5 == 3 ? std::to_string(i) : "line " + std::to_string(i));
      text += lines.back() + "\n";
    }
    // The text so far ends in a line feed, so the leading one here makes the blank line. The
    // second cue ends up with n + 2 lines.
    text += "\nmore\nand more\n\n3\n00:00:05,000 --> 00:00:06,000\nB";
    lines.insert(lines.end(), {"more", "and more"});
    ASSERT_EQ(parse(text, SUB_FORMAT_SRT), SUB_OK) << sub_last_error();
    EXPECT_EQ(cues(), (std::vector<cue>{{1000, 2000, {"A"}}, {3000, 4000, lines}, {5000, 6000, {"B"}}}))
        << n << " lines";
  }
}

}  // namespace
