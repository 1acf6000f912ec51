// sub_parse: the empty buffer, format ids, the fallback order, and the state
// each outcome leaves.
#include <gtest/gtest.h>

#include <cstring>

#include "test_support.h"

using subtest::cue;
using subtest::cues;
using subtest::parse;

namespace {

const char kSrt[] = "1\n00:00:01,000 --> 00:00:02,000\nHello\n";

TEST(Driver, EmptyBufferIsRejected) {
  ASSERT_EQ(parse(kSrt), SUB_OK);
  EXPECT_EQ(sub_parse(nullptr, 10, SUB_FORMAT_AUTO, nullptr), SUB_ERR_EMPTY);
  EXPECT_STREQ(sub_last_error(), "empty buffer");
  EXPECT_EQ(sub_cue_count(), 0);
  EXPECT_EQ(sub_parse(kSrt, 0, SUB_FORMAT_AUTO, nullptr), SUB_ERR_EMPTY);
  EXPECT_STREQ(sub_last_error(), "empty buffer");
  EXPECT_STREQ(sub_result_json(), "{}");
}

TEST(Driver, UnknownFormatIdHasNoMessage) {
  for (int id : {11, -2, 1000, -1000}) {
    EXPECT_EQ(parse(kSrt, id), SUB_ERR_FORMAT) << id;
    EXPECT_STREQ(sub_last_error(), "") << id;
    EXPECT_EQ(sub_cue_count(), 0);
    EXPECT_EQ(sub_detected_format(), -1);
  }
}

TEST(Driver, FormatNames) {
  const char *names[] = {"srt",   "vtt", "ass",  "microdvd", "subviewer", "ttml",
                         "ytxml", "lrc", "sami", "bilibili", "acfun"};
  for (int id = 0; id <= 10; id++) EXPECT_STREQ(sub_format_name(id), names[id]);
  EXPECT_STREQ(sub_format_name(-1), "auto");
  EXPECT_STREQ(sub_format_name(11), "unknown");
  EXPECT_STREQ(sub_format_name(-2), "unknown");
  EXPECT_STREQ(sub_format_name(INT32_MIN), "unknown");
}

TEST(Driver, ExplicitFormatThatDoesNotMatchFailsWithItsMessage) {
  EXPECT_EQ(parse(kSrt, SUB_FORMAT_ASS), SUB_ERR_NO_CUES);
  EXPECT_STREQ(sub_last_error(), "ASS: no [Events] section");
  EXPECT_EQ(sub_detected_format(), -1);
  EXPECT_STREQ(sub_result_json(), "{}");
}

TEST(Driver, NothingParsesAllParsersFailed) {
  EXPECT_EQ(parse("just a line of prose\n"), SUB_ERR_NO_CUES);
  EXPECT_STREQ(sub_last_error(), "all parsers failed");
  EXPECT_EQ(sub_cue_count(), 0);
  EXPECT_EQ(sub_detected_format(), -1);
}

// A text that no content rule recognises goes through the fallback order;
// the parser that yields cues is reported. (An SRT cue whose arrow is
// missing from the first 8 KiB is such a text.)
TEST(Driver, UnrecognisedTextGoesThroughTheFallbackOrder) {
  std::string text(9000, '\n');
  text += "00:00:01,000 --> 00:00:02,000\nlate\n";
  ASSERT_EQ(sub_detect_format(text.data(), text.size(), nullptr), -1);
  ASSERT_EQ(parse(text), SUB_OK);
  EXPECT_EQ(sub_detected_format(), SUB_FORMAT_VTT);  // first in the fallback order, and it reads the block
  EXPECT_EQ(cues(), (std::vector<cue>{{1000, 2000, {"late"}}}));
  EXPECT_STREQ(sub_last_error(), "");
}

// Detection answers with the first matching rule; when that parser finds no
// cue, automatic mode goes on to the other matching formats and then the
// rest of the fallback order, so a mention of another format's marker in a
// subtitle does not make the file unreadable.
struct misdetected_case {
  const char *name;
  const char *text;
  int detected;
};

const misdetected_case kMisdetected[] = {
    {"ttml_word", "1\n00:00:01,000 --> 00:00:02,000\nwe talked about ttml today\n", SUB_FORMAT_TTML},
    {"ass_section", "1\n00:00:01,000 --> 00:00:02,000\n[Events] start now\n", SUB_FORMAT_ASS},
    {"sami_sync", "1\n00:00:01,000 --> 00:00:02,000\ntype <sync id=1> in HTML\n", SUB_FORMAT_SAMI},
};

class Misdetected : public ::testing::TestWithParam<misdetected_case> {};

TEST_P(Misdetected, StillParsesAsSrt) {
  const misdetected_case &c = GetParam();
  EXPECT_EQ(sub_detect_format(c.text, strlen(c.text), nullptr), c.detected);
  ASSERT_EQ(parse(c.text), SUB_OK) << sub_last_error();
  EXPECT_EQ(sub_detected_format(), SUB_FORMAT_SRT);
  EXPECT_EQ(sub_cue_count(), 1);
  EXPECT_STREQ(sub_last_error(), "");
  // An explicit request stays final.
  EXPECT_EQ(parse(c.text, c.detected), SUB_ERR_NO_CUES);
}

INSTANTIATE_TEST_SUITE_P(Driver, Misdetected, ::testing::ValuesIn(kMisdetected), subtest::case_name());

TEST(Driver, WarningsOfEarlierTriesStay) {
  // Windows-1252 text: the decoding warning survives the tries.
  std::string text = "1\n00:00:01,000 --> 00:00:02,000\n";
  for (int i = 0; i < 10; i++) text += "caf\xe9 ";
  ASSERT_EQ(parse(text), SUB_OK);
  EXPECT_EQ(subtest::warnings(), std::vector<std::string>{"encoding: auto-detected as CP1252 (invalid UTF-8)"});
}

TEST(Driver, EncodingFailureStopsBeforeAnyParser) {
  EXPECT_EQ(parse(kSrt, SUB_FORMAT_AUTO, "no-such-charset"), SUB_ERR_ENCODING);
  EXPECT_STREQ(sub_last_error(), "iconv failed for encoding no-such-charset");
  EXPECT_EQ(sub_cue_count(), 0);
  EXPECT_EQ(sub_detected_format(), -1);
}

TEST(Driver, Utf16FileWithMarkParses) {
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string(kSrt)) {
    utf16 += c;
    utf16 += '\0';
  }
  ASSERT_EQ(parse(utf16), SUB_OK) << sub_last_error();
  EXPECT_EQ(cues(), (std::vector<cue>{{1000, 2000, {"Hello"}}}));
}

}  // namespace
