// WebVTT through the public interface.
#include <gtest/gtest.h>

#include "test_support.h"

using subtest::cue;
using subtest::cues;
using subtest::parse;

namespace {

// Each table row pairs a WebVTT text with the cues it must yield, and one parameterised test runs
// the rows with the format forced to VTT. The library keeps the result of the latest parse and the
// reading calls take no handle, so cues, format and error text have to be read before the next
// parse. The separate tests cover failure, automatic detection and cues whose length is built in a
// loop.
struct vtt_case {
  const char *name;
  const char *text;
  // Start and end in milliseconds, then one string for each text line: 04:46.470 is 4 * 60000 +
  // 46470 = 286470.
  std::vector<cue> expected;
};

// A line that is just a number is dropped when a timing line follows it directly: the "7" before
// 00:05:06.000 is in no cue, while the text line before 00:05:04.080 stays in its cue.
const vtt_case kCases[] = {
    {"signature and cue", "WEBVTT\n\n00:01.000 --> 00:04.000\nHello\n", {{1000, 4000, {"Hello"}}}},
    {"no signature", "00:01.000 --> 00:04.000\nHello\n", {{1000, 4000, {"Hello"}}}},
    {"header lines pass over",
     "WEBVTT - Some title\nKind: captions\nLanguage: en\n\n00:00:01.000 --> 00:00:02.000\nA",
     {{1000, 2000, {"A"}}}},
    {"cue identifiers ignored",
     "WEBVTT\n\nintro\n00:00:01.000 --> 00:00:02.000\nA\n\n1\n00:03.000 --> 00:04.000\nB",
     {{1000, 2000, {"A"}}, {3000, 4000, {"B"}}}},
    {"cue settings ignored", "00:00:01.000 --> 00:00:02.000 align:start position:10% line:0\nA", {{1000, 2000, {"A"}}}},
    {"NOTE STYLE REGION blocks yield no cue",
     "WEBVTT\n\nNOTE\nThis is a comment\n\nSTYLE\n::cue { color: yellow }\n\nREGION\nid:fred\nwidth:40%\n\n"
     "00:00:01.000 --> 00:00:02.000\nA",
     {{1000, 2000, {"A"}}}},
    // A NOTE body that holds a timing line is still a timing line: only the
    // keyword line itself is passed over.
    {"timing line inside a NOTE block makes a cue", "NOTE\n00:00:01.000 --> 00:00:02.000\nA", {{1000, 2000, {"A"}}}},
    {"keyword is a case-insensitive prefix",
     "notes 00:00:09.000 --> 00:00:10.000\nstyled\n00:00:01.000 --> 00:00:02.000\nA",
     {{1000, 2000, {"A"}}}},
    {"keyword after the timing line is text",
     "00:00:01.000 --> 00:00:02.000\nNOTE that\nWEBVTT too",
     {{1000, 2000, {"NOTE that", "WEBVTT too"}}}},
    {"spans and references kept",
     "00:00:01.000 --> 00:00:02.000\n<v Narrator>Hi &amp; bye",
     {{1000, 2000, {"<v Narrator>Hi &amp; bye"}}}},
    {"timing line without text leaves no cue",
     "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n\n00:00:03.000 --> 00:00:04.000\nB",
     {{3000, 4000, {"B"}}}},
    {"timing line without blank line before it starts a cue",
     "WEBVTT\n\n00:04:46.470 --> 00:05:04.080 align:start position:0%\nyeah\n<c.colorCCCCCC>what</c>\n"
     "00:05:04.080 --> 00:05:05.069 align:start position:0%\nthis<00:05:04.199><c> will</c>\n7\n"
     "00:05:06.000 --> 00:05:07.000\nNOTE x",
     {{286470, 304080, {"yeah", "<c.colorCCCCCC>what</c>"}},
      {304080, 305069, {"this<00:05:04.199><c> will</c>"}},
      {306000, 307000, {"NOTE x"}}}},
    {"blank line ends a cue",
     "00:00:01.000 --> 00:00:02.000\nA\n\nmore\n\n00:00:03.000 --> 00:00:04.000\n\nB",
     {{1000, 2000, {"A"}}}},
    {"CRLF and trimmed text", "WEBVTT\r\n\r\n00:00:01.000 --> 00:00:02.000\r\n  A \t\r\n", {{1000, 2000, {"A"}}}},
};

class VttCases : public ::testing::TestWithParam<vtt_case> {};

TEST_P(VttCases, ParsesAsVtt) {
  const vtt_case &c = GetParam();
  // ASSERT stops the row here, as comparing cues after a failed parse would only add noise.
  ASSERT_EQ(parse(c.text, SUB_FORMAT_VTT), SUB_OK) << sub_last_error();
  EXPECT_EQ(cues(), c.expected);
  EXPECT_EQ(sub_detected_format(), SUB_FORMAT_VTT);
}

INSTANTIATE_TEST_SUITE_P(Vtt, VttCases, ::testing::ValuesIn(kCases), subtest::case_name());

TEST(Vtt, KeywordsOnlyFail) {
  // The NOTE line holds a complete timing, but the keyword at its start makes the whole line pass
  // over, so "x" has no cue to belong to.
  EXPECT_EQ(parse("WEBVTT\n\nNOTE 00:00:01.000 --> 00:00:02.000\nx\n\nSTYLE\n::cue {}\n", SUB_FORMAT_VTT),
            SUB_ERR_NO_CUES);
  EXPECT_STREQ(sub_last_error(), "no VTT cues");
  EXPECT_EQ(sub_cue_count(), 0);
  // A failed parse leaves no format behind, even though the caller asked for VTT by name.
  EXPECT_EQ(sub_detected_format(), -1);
}

TEST(Vtt, ByteOrderMarkBeforeSignature) {
  // Detection has to look past the three mark bytes to find the signature. The \xBF escape ends at
  // the W because W is no hex digit.
  ASSERT_EQ(parse("\xEF\xBB\xBFWEBVTT\n\n00:00:01.000 --> 00:00:02.000\nA\n", SUB_FORMAT_AUTO), SUB_OK);
  EXPECT_EQ(sub_detected_format(), SUB_FORMAT_VTT);
  EXPECT_EQ(cues(), (std::vector<cue>{{1000, 2000, {"A"}}}));
}

// Cues of one to twenty lines (a reader holds a few lines of a cue before it
// stores them) between short cues; a blank line ends each.
TEST(Vtt, CuesOfAnyNumberOfLines) {
  for (int n = 1; n <= 20; n++) {
    std::vector<std::string> lines;
    std::string text = "WEBVTT\n\n00:01.000 --> 00:02.000\nA\n\ncue-2\n00:03.000 --> 00:04.000\n";
    for (int i = 0; i < n; i++) {
      lines.push_back(i % 5 == 3 ? std::to_string(i) : "line " + std::to_string(i));
      text += lines.back() + "\n";
    }
    // The leading newline ends the long cue, so "not text" falls between cues and is lost.
    text += "\nnot text\n\n00:05.000 --> 00:06.000\nB";
    ASSERT_EQ(parse(text, SUB_FORMAT_VTT), SUB_OK) << sub_last_error();
    EXPECT_EQ(cues(), (std::vector<cue>{{1000, 2000, {"A"}}, {3000, 4000, lines}, {5000, 6000, {"B"}}}))
        << n << " lines";
  }
}

}  // namespace
