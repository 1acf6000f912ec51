// Format detection from content and file name.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

// Calls sub_detect_format directly, without parsing, and compares the format id it returns, with
// -1 for no verdict. The table pairs short contents with an optional file name, and a name decides
// where the content matches no rule. Two further tests cover how far into the text markers are
// looked for and what null or empty data gives. Ids are written as plain numbers, so renumbering
// the formats means editing the rows.
struct detect_case {
  const char *name;
  std::string content;
  const char *filename;
  int expected;
};

// Adds the three bytes of the UTF-8 byte-order mark, which detection skips at the start and which
// also lifts the 8 KiB limit.
std::string with_bom(const std::string &s) { return "\xEF\xBB\xBF" + s; }

// Rows with two possible answers fix the order of the rules: an SRT cue that mentions "[script
// info]" gives 2 and one with the word TTML gives 5, so those markers come before the arrow. A dot
// counts as an extension only after the last slash. The UTF-16 row passes its length, 6, because
// the literal holds zero bytes that would otherwise end the string.
const detect_case kCases[] = {
    {"webvtt_after_bom_and_blanks", with_bom("\n\t \r\nWEBVTT\n\n00:01.000 --> 00:02.000\nx"), nullptr, 1},
    {"webvtt_lower_case_is_not", "webvtt\n\n00:01.000 --> 00:02.000\nx", nullptr, 0},
    {"ass_section_lower_case", "1\n00:00:01,000 --> 00:00:02,000\n[script info]\n", nullptr, 2},
    {"ass_v4_styles", "[V4+ Styles]\nFormat: Name\n", nullptr, 2},
    {"subviewer", "[INFORMATION]\n[TITLE]x\n", nullptr, 4},
    {"subviewer_mixed_case_is_not", "[Information]\n00:00:01.00,00:00:02.00\nx", nullptr, -1},
    {"subviewer_after_text_is_not", "x[INFORMATION]\n", nullptr, -1},
    {"sami", "<SAMI><BODY><SYNC Start=0>", nullptr, 8},
    {"sync_tag", "<html><sync start=10>", nullptr, 8},
    {"bilibili", "<?xml version=\"1.0\"?><i><d p=\"1,1,25,1\">x</d></i>", nullptr, 9},
    {"bilibili_spaced", "<i><d p =\"1,1,25,1\">x</d></i>", nullptr, 9},
    {"ttml_tag", "<?xml?><tt xmlns=\"http://www.w3.org/ns/ttml\">", nullptr, 5},
    {"ttml_word_in_srt", "1\n00:00:01,000 --> 00:00:02,000\nTTML\n", nullptr, 5},
    {"p_begin", "<p begin=\"1s\">", nullptr, 5},
    {"youtube", "<transcript><text start=\"1\" dur=\"2\">x</text>", nullptr, 6},
    {"youtube_needs_all_three", "<transcript><text start=\"1\">x</text>", nullptr, -1},
    {"lrc_time", "[00:12.34]Hello", nullptr, 7},
    {"lrc_artist", "[ar:Someone]\n[00:01.00]x", nullptr, 7},
    {"lone_bracketed_word", "[word]", nullptr, -1},
    {"microdvd", "{0}{25}Hello", nullptr, 3},
    {"microdvd_negative", "{-5}{25}Hello", nullptr, 3},
    {"acfun_array", "[{\"c\":\"1,2,3,4\",\"m\":\"hi\"}]", nullptr, 10},
    {"acfun_object", "{\"c\":\"1,2,3,4\",\"m\":\"hi\"}", nullptr, 10},
    {"srt_arrow", "1\n00:00:01,000 --> 00:00:02,000\nx", nullptr, 0},
    {"spaced_arrow", "a - > b", nullptr, 0},
    {"name_upper_case_srt", "no verdict", "movie.SRT", 0},
    {"name_sub", "no verdict", "movie.sub", 3},
    {"no_name", "no verdict", nullptr, -1},
    {"content_wins_over_name", "[INFORMATION]\n", "movie.sub", 4},
    {"sami_named_xml", "<SAMI>", "captions.xml", 8},
    {"dot_in_directory_only", "no verdict", "/media/v1.0/subtitles", -1},
    {"json_name", "no verdict", "danmaku.json", 10},
    {"webvtt_name", "no verdict", "x.WebVTT", 1},
    {"utf16_stops_at_first_zero",
     std::string("\xFF\xFE"
                 "1\0\n\0",
                 6),
     nullptr, -1},
};

class Detect : public ::testing::TestWithParam<detect_case> {};

TEST_P(Detect, Verdict) {
  const detect_case &c = GetParam();
  EXPECT_EQ(sub_detect_format(c.content.data(), c.content.size(), c.filename), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Detect, Detect, ::testing::ValuesIn(kCases), subtest::case_name());

// The leading "a" and 8200 spaces put [Events] at offset 8215, past 8192, so the plain text has no
// verdict. With the mark the same text gives 2, and not 1, since WEBVTT counts at the start of the
// text alone.
TEST(DetectLimit, MarkerBeyond8KiBNeedsAByteOrderMark) {
  std::string text(8200, ' ');
  text += "x\nWEBVTT? no: [Events]\n";
  std::string padded = "a" + text;
  EXPECT_EQ(sub_detect_format(padded.data(), padded.size(), nullptr), -1);
  std::string marked = with_bom(padded);
  EXPECT_EQ(sub_detect_format(marked.data(), marked.size(), nullptr), 2);
}

TEST(DetectLimit, NullData) {
  // Null with a non-zero length is refused before the name is looked at. With length 0 the name
  // decides, whether the pointer is null or not.
  EXPECT_EQ(sub_detect_format(nullptr, 5, "a.srt"), -1);
  EXPECT_EQ(sub_detect_format("", 0, "a.srt"), 0);
  EXPECT_EQ(sub_detect_format(nullptr, 0, "a.lrc"), 7);
  EXPECT_EQ(sub_detect_format("x", 1, nullptr), -1);
}

}  // namespace
