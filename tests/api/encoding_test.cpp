// Decoding seen through sub_parse: named encodings, byte-order marks and the
// automatic Windows-1252 fallback, on whole files.
#include <gtest/gtest.h>

#include "test_support.h"

using subtest::cue;
using subtest::cues;

namespace {

// A named conversion carries on past a byte the encoding does not define:
// the cues after it are still there, the byte becomes U+FFFD, and a warning
// says so.
TEST(Encoding, UndefinedByteInNamedEncodingLosesNothing) {
  const std::string text =
      "1\r\n00:00:01,000 --> 00:00:02,000\r\nCaf\xe9 \x81 bar\r\n\r\n"
      "2\r\n00:00:03,000 --> 00:00:04,000\r\nDernier \xe9pisode\r\n";
  ASSERT_EQ(subtest::parse(text, SUB_FORMAT_AUTO, "windows-1252"), SUB_OK);
  EXPECT_EQ(cues(), (std::vector<cue>{{1000, 2000, {"Caf\xC3\xA9 \xEF\xBF\xBD bar"}},
                                      {3000, 4000, {"Dernier \xC3\xA9pisode"}}}));
  EXPECT_EQ(subtest::warnings(),
            std::vector<std::string>{"encoding: replaced 1 invalid sequence in CP1252 with U+FFFD"});
}

TEST(Encoding, SampleInWindows1252) {
  std::string text = subtest::read_file(SUB_EXAMPLES "/sample-cp1252.srt");
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(subtest::parse(text), SUB_OK);
  EXPECT_EQ(subtest::warnings(), std::vector<std::string>{"encoding: auto-detected as CP1252 (invalid UTF-8)"});
  ASSERT_EQ(sub_cue_count(), 3);
  EXPECT_STREQ(sub_cue_line(2, 0), "Voilà: «naïve» façade, 5 €.");
}

TEST(Encoding, SampleWithByteOrderMarkAndCrlf) {
  std::string text = subtest::read_file(SUB_EXAMPLES "/sample.srt");
  ASSERT_EQ(subtest::parse(text), SUB_OK);
  EXPECT_EQ(sub_warning_count(), 0);
  EXPECT_EQ(std::string(sub_result_json()) + "\n", subtest::read_file(SUB_EXAMPLES "/sample.srt.json"));
  EXPECT_EQ(cues()[1], (cue{4000, 6250, {"Subtitles, lyrics and danmaku,", "one parser for all."}}));
}

}  // namespace
