// The result document.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

TEST(Json, SrtCueExactly) {
  ASSERT_EQ(subtest::parse("1\n00:00:01,000 --> 00:00:03,500\nHello\nworld\n"), SUB_OK);
  EXPECT_STREQ(sub_result_json(), R"({"format":"srt","cues":[{"start":1000,"end":3500,"lines":["Hello","world"]}]})");
}

TEST(Json, EscapesAndUnicode) {
  ASSERT_EQ(subtest::parse("00:00:01,000 --> 00:00:02,000\nsay \"hi\" \\ \x01 tab\there / 字幕\n"), SUB_OK);
  EXPECT_STREQ(sub_result_json(),
               "{\"format\":\"srt\",\"cues\":[{\"start\":1000,\"end\":2000,\"lines\":"
               "[\"say \\\"hi\\\" \\\\ \\u0001 tab\\there / 字幕\"]}]}");
}

TEST(Json, NoDocumentBeforeAParseOrAfterAFailure) {
  sub_clear();
  EXPECT_STREQ(sub_result_json(), "{}");
  ASSERT_EQ(subtest::parse("00:00:01,000 --> 00:00:02,000\nx\n"), SUB_OK);
  EXPECT_STRNE(sub_result_json(), "{}");
  EXPECT_EQ(subtest::parse("nothing", SUB_FORMAT_SRT), SUB_ERR_NO_CUES);
  EXPECT_STREQ(sub_result_json(), "{}");
}

// The document is written when first asked for: a host may read the
// accessors first, ask twice, or never ask before the next parse, and each
// time sees the document of the parse before it, at one address until the
// next parse.
TEST(Json, WrittenWhenFirstAskedForAndKept) {
  constexpr char kFirst[] = R"({"format":"srt","cues":[{"start":1000,"end":2000,"lines":["one"]}]})";
  constexpr char kSecond[] = R"({"format":"vtt","cues":[{"start":3000,"end":4000,"lines":["two"]}]})";
  ASSERT_EQ(subtest::parse("00:00:01,000 --> 00:00:02,000\none\n"), SUB_OK);
  ASSERT_EQ(subtest::parse("00:00:01,000 --> 00:00:02,000\nunread\n"), SUB_OK);
  ASSERT_EQ(subtest::parse("00:00:01,000 --> 00:00:02,000\none\n"), SUB_OK);
  EXPECT_STREQ(sub_cue_line(0, 0), "one");
  const char *first = sub_result_json();
  EXPECT_STREQ(first, kFirst);
  EXPECT_EQ(sub_result_json(), first);
  ASSERT_EQ(subtest::parse("WEBVTT\n\n00:00:03.000 --> 00:00:04.000\ntwo\n"), SUB_OK);
  EXPECT_STREQ(sub_result_json(), kSecond);
  sub_clear();
  EXPECT_STREQ(sub_result_json(), "{}");
}

// A few stray bytes pass the decoder as UTF-8; the document writes each
// invalid sequence as U+FFFD while the accessors keep the stored bytes.
TEST(Json, InvalidUtf8LineIsRepairedNotDropped) {
  ASSERT_EQ(subtest::parse("00:00:01,000 --> 00:00:02,000\nbad \xFF byte, cut \xE2\x82 and \xC3\xA9\n"), SUB_OK);
  EXPECT_STREQ(sub_cue_line(0, 0), "bad \xFF byte, cut \xE2\x82 and \xC3\xA9");
  EXPECT_STREQ(sub_result_json(),
               "{\"format\":\"srt\",\"cues\":[{\"start\":1000,\"end\":2000,\"lines\":"
               "[\"bad \xEF\xBF\xBD byte, cut \xEF\xBF\xBD and \xC3\xA9\"]}]}");
}

TEST(Json, ManyCuesFormOneArray) {
  std::string text;
  const int n = 10000;
  for (int i = 0; i < n; i++) text += "00:00:01,000 --> 00:00:02,000\nline " + std::to_string(i) + "\n\n";
  ASSERT_EQ(subtest::parse(text, SUB_FORMAT_SRT), SUB_OK);
  std::string expected = R"({"format":"srt","cues":[)";
  for (int i = 0; i < n; i++)
    expected += std::string(i ? "," : "") + R"({"start":1000,"end":2000,"lines":["line )" + std::to_string(i) + "\"]}";
  expected += "]}";
  EXPECT_EQ(sub_result_json(), expected);
}

}  // namespace

namespace {

// A character reference to a surrogate decodes to bytes that are not UTF-8;
// the line keeps them and the document writes U+FFFD for each ill-formed
// piece (ED A0 80 is three of them).
TEST(Json, SurrogateReferenceIsRepairedInTheDocument) {
  const std::string ttml = R"(<tt xmlns="http://www.w3.org/ns/ttml"><body><div>)"
                           R"(<p begin="00:00:01.000" end="00:00:02.000">a&#xD800;b</p></div></body></tt>)";
  ASSERT_EQ(subtest::parse(ttml), SUB_OK) << sub_last_error();
  EXPECT_STREQ(sub_cue_line(0, 0),
               "a\xED\xA0\x80"
               "b");
  EXPECT_STREQ(sub_result_json(),
               "{\"format\":\"ttml\",\"cues\":[{\"start\":1000,\"end\":2000,\"lines\":"
               "[\"a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
               "b\"]}]}");
}

}  // namespace
