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

// The XML formats read their text up to its first NUL, however it was
// decoded: checked strict on the way (with or without a byte-order mark),
// kept with a stray byte, or converted from UTF-16.
TEST(Encoding, NulEndsTheXmlFormatsTextsHoweverDecoded) {
  struct xml_case {
    int format;
    std::string head, first, second, tail;
  };
  const xml_case kFormats[] = {
      {SUB_FORMAT_TTML, "<tt><body><div>", "<p begin=\"1s\" end=\"2s\">a</p>", "<p begin=\"3s\" end=\"4s\">b</p>",
       "</div></body></tt>"},
      {SUB_FORMAT_YTXML, "<transcript>", "<text start=\"1\" dur=\"1\">a</text>",
       "<text start=\"3\" dur=\"1\">b</text>", "</transcript>"},
      {SUB_FORMAT_BILIBILI, "<i>", "<d p=\"1,1,25,16777215,0,0,0,0\">a</d>", "<d p=\"3,1,25,16777215,0,0,0,0\">b</d>",
       "</i>"},
  };
  auto utf16le = [](const std::string &ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
  };
  for (const xml_case &c : kFormats) {
    const std::string whole = c.head + c.first + c.second + c.tail;
    ASSERT_EQ(subtest::parse(whole, c.format), SUB_OK) << whole;
    ASSERT_EQ(sub_cue_count(), 2) << whole;
    const cue first = cues()[0];
    const std::string cut = c.head + c.first + std::string(1, '\0') + c.second + c.tail;
    const std::string stray = c.head + c.first + std::string(1, '\0') + "\xFF" + c.second + c.tail;
    for (const std::string &text : {cut, "\xEF\xBB\xBF" + cut, stray, utf16le(cut)}) {
      ASSERT_EQ(subtest::parse(text, c.format), SUB_OK) << ::testing::PrintToString(text);
      EXPECT_EQ(cues(), std::vector<cue>{first}) << ::testing::PrintToString(text);
    }
  }
}

}  // namespace
