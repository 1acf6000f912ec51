// AcFun JSON danmaku through the public interface.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

using subtest::danmaku_cue;
using subtest::danmaku_cues;
using subtest::parse;

namespace {

// Written 16777215 in decimal, the colour the rows expect when c carries none. It is also the
// largest 24-bit value, so a colour of 4294967295 masked to 24 bits comes out the same.
constexpr unsigned kWhite = 0xFFFFFF;

std::string obj(const std::string &c, const std::string &m) { return R"({"c":")" + c + R"(","m":")" + m + R"("})"; }

// value wrapped in `levels` arrays.
std::string nested(const std::string &value, int levels) {
  // nested(x, 2) gives [[x]], and 0 levels gives x alone. The count becomes an unsigned length, so
  // it must not be negative.
  return std::string(levels, '[') + value + std::string(levels, ']');
}

// One text and the danmaku it must give when parsed as AcFun.
struct acfun_case {
  const char *name;
  std::string text;
  // Start and end in milliseconds, lines, mode, colour, font size, in the order the text holds
  // them. An empty list means that the parse must fail for want of danmaku, not that it succeeds
  // with no cue.
  std::vector<danmaku_cue> expected;
};

// Times in c are seconds and each cue lasts 3000 ms, so "12.5" gives 12500 to 15500, while 2147482
// gives an end held at 2147483647. Empty fields take no position: ",,4,,,255," is time 4 and
// colour 255. The colour 16777216 is one past 24 bits and masks to 0. In the 511-byte row, "1,"
// and 509 commas fill the limit exactly, so the 255 after them is not read and the colour stays
// white.
const acfun_case kCases[] = {
    {"array of arrays, extra fields ignored",
     "[[" + obj("12.5,16777215,1,25,extra", "Hello") + "]]",
     {{12500, 15500, {"Hello"}, 1, kWhite, 25.0f}}},
    {"fields in order time, colour, mode, size",
     "[" + obj("3,255,5,18", "x") + "]",
     {{3000, 6000, {"x"}, 5, 255, 18.0f}}},
    {"missing size keeps 25", "[" + obj("3,255,5", "x") + "]", {{3000, 6000, {"x"}, 5, 255, 25.0f}}},
    {"only a time keeps every default", "[" + obj("3", "x") + "]", {{3000, 6000, {"x"}, 1, kWhite, 25.0f}}},
    {"negative time starts at 0", "[" + obj("-2,255,1,25", "x") + "]", {{0, 3000, {"x"}, 1, 255, 25.0f}}},
    {"empty fields skipped", "[" + obj(",,4,,,255,", "x") + "]", {{4000, 7000, {"x"}, 1, 255, 25.0f}}},
    {"non-numeric fields read 0", "[" + obj("abc,def,ghi,jkl", "x") + "]", {{0, 3000, {"x"}, 0, 0, 0.0f}}},
    {"colour masked to 24 bits",
     "[" + obj("1,4294967295", "a") + "," + obj("1,16777216", "b") + "]",
     {{1000, 4000, {"a"}, 1, kWhite, 25.0f}, {1000, 4000, {"b"}, 1, 0, 25.0f}}},
    {"comment kept as read",
     "[" + obj("1", "&amp; <b>x</b> ") + "," + obj("2", "") + "]",
     {{1000, 4000, {"&amp; <b>x</b> "}, 1, kWhite, 25.0f}, {2000, 5000, {""}, 1, kWhite, 25.0f}}},
    {"JSON escapes decoded",
     "[" + obj("1", R"(say \"hi\"\n\u5b57)") + "]",
     {{1000, 4000, {"say \"hi\"\n\xe5\xad\x97"}, 1, kWhite, 25.0f}}},
    {"escaped NUL ends the comment", "[" + obj("1", R"(ab\u0000cd)") + "]", {{1000, 4000, {"ab"}, 1, kWhite, 25.0f}}},
    {"first c and m win",
     R"([{"c":"1","m":"first","c":"2","m":"second"}])",
     {{1000, 4000, {"first"}, 1, kWhite, 25.0f}}},
    {"non-string c or m is no danmaku",
     R"([{"c":5,"m":"a"},{"c":"5","m":null},{"C":"5","m":"b"},{"cc":"5","m":"c"}])",
     {}},
    {"root object with a list member",
     R"({"list":[)" + obj("1", "a") + "," + obj("2", "b") + R"(],"total":2})",
     {{1000, 4000, {"a"}, 1, kWhite, 25.0f}, {2000, 5000, {"b"}, 1, kWhite, 25.0f}}},
    {"root object is itself a danmaku", obj("9", "root"), {{9000, 12000, {"root"}, 1, kWhite, 25.0f}}},
    {"danmaku array element is not searched further",
     R"([{"c":"1","m":"outer","more":[)" + obj("2", "inner") + "]}]",
     {{1000, 4000, {"outer"}, 1, kWhite, 25.0f}}},
    {"other array elements are searched",
     R"([{"data":[)" + obj("2", "inner") + "]}]",
     {{2000, 5000, {"inner"}, 1, kWhite, 25.0f}}},
    {"member danmaku is examined and searched",
     R"({"a":{"c":"1","m":"outer","b":)" + obj("2", "inner") + "}}",
     {{1000, 4000, {"outer"}, 1, kWhite, 25.0f}, {2000, 5000, {"inner"}, 1, kWhite, 25.0f}}},
    {"five arrays deep found", nested(obj("1", "deep"), 5), {{1000, 4000, {"deep"}, 1, kWhite, 25.0f}}},
    {"member of an object at depth 4 not examined", nested(R"({"x":)" + obj("1", "too deep") + "}", 4), {}},
    {"object at depth 4 as member is examined",
     R"({"a":{"b":{"c":{"d":)" + obj("1", "d4") + "}}}}",
     {{1000, 4000, {"d4"}, 1, kWhite, 25.0f}}},
    {"document order across nesting",
     "[[" + obj("5", "a") + "],[[" + obj("1", "b") + "]]," + obj("3", "c") + "]",
     {{5000, 8000, {"a"}, 1, kWhite, 25.0f},
      {1000, 4000, {"b"}, 1, kWhite, 25.0f},
      {3000, 6000, {"c"}, 1, kWhite, 25.0f}}},
    {"only the first 511 bytes of c",
     "[" + obj("1," + std::string(509, ',') + "255", "x") + "]",
     {{1000, 4000, {"x"}, 1, kWhite, 25.0f}}},
    {"nan and inf read 0",
     "[" + obj("nan,1,1,inf", "a") + "," + obj("1e309,1,1,-1e309", "b") + "]",
     {{0, 3000, {"a"}, 1, 1, 0.0f}, {0, 3000, {"b"}, 1, 1, 0.0f}}},
    {"font size beyond float reads 0",
     "[" + obj("1,1,1,1e39", "a") + "," + obj("1,1,1,3.4e38", "b") + "]",
     {{1000, 4000, {"a"}, 1, 1, 0.0f}, {1000, 4000, {"b"}, 1, 1, 3.4e38f}}},
    {"mode beyond int saturates",
     "[" + obj("1,1,99999999999", "a") + "," + obj("1,1,-99999999999", "b") + "]",
     {{1000, 4000, {"a"}, 2147483647, 1, 25.0f}, {1000, 4000, {"b"}, -2147483648, 1, 25.0f}}},
    {"time beyond int32 saturates",
     "[" + obj("1e12", "a") + "," + obj("2147483.647", "b") + "]",
     {{2147483647, 2147483647, {"a"}, 1, kWhite, 25.0f}, {2147483647, 2147483647, {"b"}, 1, kWhite, 25.0f}}},
    // The direct reading of the usual shape gives up here after it has taken
    // comments; yyjson reads the whole text again and must find it as it was.
    {"an exponent after the first danmaku",
     "[" + obj("1", "a") + "," + obj("2", "b") + R"(,{"n":1e5}])",
     {{1000, 4000, {"a"}, 1, kWhite, 25.0f}, {2000, 5000, {"b"}, 1, kWhite, 25.0f}}},
    {"an object holding a container after the first danmaku",
     "[" + obj("1", "a") + R"(,{"c":"2","m":"b","x":[]}])",
     {{1000, 4000, {"a"}, 1, kWhite, 25.0f}, {2000, 5000, {"b"}, 1, kWhite, 25.0f}}},
    // The fields that begin c are read before its closing quote is looked for.
    {"escapes and non-ASCII in c after its fields",
     "[" + obj(R"(12.5,255,5,18,us\u0065r\"s,)", "a") + "," + obj("7.25,65280,4,30,\xc3\xa9,1", "b") + "]",
     {{12500, 15500, {"a"}, 5, 255, 18.0f}, {7250, 10250, {"b"}, 4, 65280, 30.0f}}},
    {"c of its four fields and a comma", "[" + obj("3,255,5,18,", "x") + "]", {{3000, 6000, {"x"}, 5, 255, 18.0f}}},
    {"end saturates near the limit",
     "[" + obj("2147482", "a") + "]",
     {{2147482000, 2147483647, {"a"}, 1, kWhite, 25.0f}}},
};

class AcfunCases : public ::testing::TestWithParam<acfun_case> {};

TEST_P(AcfunCases, ParsesAsAcfun) {
  const acfun_case &c = GetParam();
  int rc = parse(c.text, SUB_FORMAT_ACFUN);
  // Failing rows share one message, so the table needs no column for it. The return keeps them
  // from the success checks below.
  if (c.expected.empty()) {
    EXPECT_EQ(rc, SUB_ERR_NO_CUES);
    EXPECT_STREQ(sub_last_error(), "no Acfun danmaku");
    return;
  }
  ASSERT_EQ(rc, SUB_OK) << sub_last_error();
  // The whole list is compared, so a danmaku too many, one missing or two swapped fails the row as
  // a wrong field does.
  EXPECT_EQ(danmaku_cues(), c.expected);
  // SUB_OK alone does not tell which reader made the cues, so the reported format is checked as
  // well.
  EXPECT_EQ(sub_detected_format(), SUB_FORMAT_ACFUN);
}

INSTANTIATE_TEST_SUITE_P(Acfun, AcfunCases, ::testing::ValuesIn(kCases), subtest::case_name());

// Fixes the depth limit together with the row of five arrays: the same danmaku one bracket deeper
// is passed over. The text is still valid JSON, hence the message about missing danmaku rather
// than invalid JSON.
TEST(Acfun, SixArraysDeepNotFound) {
  EXPECT_EQ(parse(nested(obj("1", "deep"), 6), SUB_FORMAT_ACFUN), SUB_ERR_NO_CUES);
  EXPECT_STREQ(sub_last_error(), "no Acfun danmaku");
}

TEST(Acfun, StrictJsonOnly) {
  // A trailing comma, a comment, text after the root, an unclosed object and a NaN literal. The
  // last two are wrapped in std::string because a braced list in a range-for needs a single
  // element type, and the concatenations before them are already strings.
  for (const std::string &text :
       {"[" + obj("1", "a") + ",]", "// note\n[" + obj("1", "a") + "]", "[" + obj("1", "a") + "] x",
        std::string("{\"c\":\"1\",\"m\":\"a\""), std::string("[NaN]")}) {
    EXPECT_EQ(parse(text, SUB_FORMAT_ACFUN), SUB_ERR_NO_CUES) << text;
    EXPECT_STREQ(sub_last_error(), "Acfun: invalid JSON") << text;
    // Four of the five texts hold a readable c and m ahead of or around the fault, so this shows
    // that none of them is left behind as a cue.
    EXPECT_EQ(sub_cue_count(), 0);
  }
}

// Here the JSON is sound and only the danmaku are lacking, which must be told apart from a syntax
// error by the message. A c that is empty or all commas has no field at all and makes no danmaku,
// whereas "abc" in the table above has one, which reads as time 0.
TEST(Acfun, ValidJsonWithoutDanmaku) {
  for (const char *text : {"[]", "{}", "42", R"([{"c":"","m":"x"},{"c":",,,","m":"y"}])", R"({"a":[1,2,"c"]})"}) {
    EXPECT_EQ(parse(text, SUB_FORMAT_ACFUN), SUB_ERR_NO_CUES) << text;
    EXPECT_STREQ(sub_last_error(), "no Acfun danmaku") << text;
  }
}

TEST(Acfun, ResultDocument) {
  ASSERT_EQ(parse("[" + obj("1,16777215,1,25", "hi") + "," + obj("2.5,255,4,25.2", "x") + "]", SUB_FORMAT_ACFUN),
            SUB_OK);
  // The comparison is of the exact text, so member order, spacing and number form all count: a
  // whole font size keeps its ".0", and 25.2, stored as a float, is written with the digits of
  // that float widened to double.
  EXPECT_STREQ(sub_result_json(),
               R"({"format":"acfun","cues":[{"start":1000,"end":4000,"lines":["hi"],"danmu":true,"mode":1,)"
               R"("color":16777215,"fontsize":25.0},{"start":2500,"end":5500,"lines":["x"],"danmu":true,"mode":4,)"
               R"("color":255,"fontsize":25.200000762939453}]})");
}

// Detected, the text is read from a copy; a reading given up after the first
// danmaku leaves it whole for yyjson all the same.
TEST(Acfun, DetectedTextGivenUpAfterItsFirstDanmaku) {
  // The last object has no c or m and adds nothing. Exactly two cues must come out, so comments
  // taken by the first reading may not be counted again when the text is read a second time.
  const std::string text = "[" + obj("1", "a") + "," + obj("2", "b") + R"(,{"n":-1.5E+2}])";
  ASSERT_EQ(parse(text), SUB_OK) << sub_last_error();
  EXPECT_EQ(sub_detected_format(), SUB_FORMAT_ACFUN);
  EXPECT_EQ(danmaku_cues(),
            (std::vector<danmaku_cue>{{1000, 4000, {"a"}, 1, kWhite, 25.0f}, {2000, 5000, {"b"}, 1, kWhite, 25.0f}}));
}

TEST(Acfun, BundledSampleInItsUsualNesting) {
  // The path is built by joining adjacent string literals, so SUB_TEST_DATA has to be defined as a
  // literal. No format is named, which makes detection part of the test.
  ASSERT_EQ(parse(subtest::read_file(SUB_TEST_DATA "/acfun/usual.json")), SUB_OK) << sub_last_error();
  EXPECT_EQ(sub_detected_format(), SUB_FORMAT_ACFUN);
  // Cues keep the order of the file and are not sorted by time: 30800 comes before 7333 and 0.
  // Text in a comment that looks like JSON or an HTML entity stays plain text.
  EXPECT_EQ(danmaku_cues(), (std::vector<danmaku_cue>{
                                {500, 3500, {"\xe7\xac\xac\xe4\xb8\x80"}, 1, kWhite, 25.0f},
                                {12250, 15250, {"top \"line\" &amp; more"}, 5, 16724889, 25.0f},
                                {30800, 33800, {"bottom\nline"}, 4, 65280, 16.0f},
                                {7333, 10333, {""}, 2, 255, 37.5f},
                                {0, 3000, {"before zero"}, 1, 16776960, 25.0f},
                                {45000, 48000, {"{\"n\":\"GO\",\"x\":500}"}, 7, kWhite, 99.0f},
                            }));
}

}  // namespace

namespace {

// Named by the host, the document is read in place; escapes still decode.
// Detected, it is read from a copy: when it turns out not to be AcFun, the
// next format still sees the text as it was.
TEST(AcfunInPlace, NamedDocumentWithEscapes) {
  const std::string text = R"([{"c":"1,255,1,25","m":"say \"hi\" caf\u00e9 \\ end"}])";
  ASSERT_EQ(subtest::parse(text, SUB_FORMAT_ACFUN), SUB_OK) << sub_last_error();
  EXPECT_STREQ(sub_cue_line(0, 0), "say \"hi\" caf\xC3\xA9 \\ end");
}

TEST(AcfunInPlace, DetectedButNotJsonLeavesTheTextForTheNextFormat) {
  // JSON strings that are also an SRT block, and no closing bracket: a
  // reader that unescaped the strings in place would change the cue's text.
  const std::string text = R"([{"c":"1","m":"x"},
"1",
"00:00:01,000 --> 00:00:02,000",
"A \"q\" \u00e9 B")";
  // Without this check the test could pass for the wrong reason: were the text detected as SRT at
  // once, the AcFun reader would never have touched it.
  ASSERT_EQ(sub_detect_format(text.data(), text.size(), nullptr), SUB_FORMAT_ACFUN);
  ASSERT_EQ(subtest::parse(text), SUB_OK) << sub_last_error();
  // The format reported is the one that gave the cues, not the first one detected.
  EXPECT_EQ(sub_detected_format(), SUB_FORMAT_SRT);
  EXPECT_STREQ(sub_cue_line(0, 0), R"("A \"q\" \u00e9 B")");
}

TEST(AcfunInPlace, DanmakuTakenBeforeTheTextFailsStayInItForTheNextFormat) {
  // Both comments are taken before the missing bracket fails the text; the
  // SRT cue that follows holds the second one's closing quote.
  const std::string text = R"([{"c":"1","m":"x"},
"1",
"00:00:01,000 --> 00:00:02,000",
{"c":"2","m":"y"},)";
  ASSERT_EQ(subtest::parse(text), SUB_OK) << sub_last_error();
  EXPECT_EQ(sub_detected_format(), SUB_FORMAT_SRT);
  // The line has to come back whole, down to its last comma. If taking the comment y had
  // overwritten its closing quote, the cue would end or change at that point.
  EXPECT_STREQ(sub_cue_line(0, 0), R"({"c":"2","m":"y"},)");
}

}  // namespace
