// Bilibili XML danmaku through the public interface.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

using subtest::danmaku_cue;
using subtest::danmaku_cues;
using subtest::parse;

namespace {

// Runs small Bilibili documents through parse and compares whole danmaku cues, most of them from a
// table, the block-edge, cut and bundled-file cases from tests of their own. The accessors take no
// handle and read what the latest parse left behind, so every check must follow its own parse
// before the next one runs. Expected ends are the start plus 3000 ms, clamped to the int32 range.
// White is the colour expected wherever p gives none, next to time 0, mode 1 and size 25.
constexpr unsigned kWhite = 0xFFFFFF;

// Neither argument is escaped: a case can put references, stray tags or line breaks straight into
// the text. A double quote in p would end the attribute early, so the single-quote case spells its
// element out.
std::string d(const std::string &p, const std::string &text) { return "<d p=\"" + p + "\">" + text + "</d>"; }
// The wrapper closes after the elements, so a case that needs the text to end inside a tag appends
// that tag after the call.
std::string doc(const std::string &elements) { return "<?xml version=\"1.0\"?><i>" + elements + "</i>"; }

// The expected cues stand in document order. Their last three values are mode, colour, size,
// whereas p holds time, mode, size, colour: "12.5,1,25,16777215" becomes 12500, 15500, the line,
// 1, kWhite, 25.
struct bilibili_case {
  const char *name;
  std::string text;
  std::vector<danmaku_cue> expected;
};

// Some rows need their arithmetic. 1.001 * 1000 falls just under 1001 in double, so the start is
// 1000. In "1,,25,255" the empty field takes no position: 25 becomes the mode, 255 the size, and
// the colour keeps its default. 16777216 is 0x1000000, whose low 24 bits are 0. "1,2,3," plus 505
// commas fills the 511 bytes, which drops the final 255 and leaves white. An element without its
// closing tag runs on to the next one, so "open" and "b" join into one cue at the first element's
// time.
const bilibili_case kCases[] = {
    {"fields in order time, mode, size, colour",
     doc(d("12.5,1,25,16777215", "Hello")),
     {{12500, 15500, {"Hello"}, 1, kWhite, 25.0f}}},
    {"time truncated in double precision", doc(d("1.001,5,18,255", "x")), {{1000, 4000, {"x"}, 5, 255, 18.0f}}},
    {"negative time kept", doc(d("-0.5,1,25,255", "x")), {{-500, 2500, {"x"}, 1, 255, 25.0f}}},
    {"colour masked to 24 bits",
     doc(d("1,1,25,16777216", "a") + d("1,1,25,4294967295", "b")),
     {{1000, 4000, {"a"}, 1, 0, 25.0f}, {1000, 4000, {"b"}, 1, kWhite, 25.0f}}},
    {"empty field skipped", doc(d("1,,25,255", "x")), {{1000, 4000, {"x"}, 25, kWhite, 255.0f}}},
    {"empty p keeps every default",
     doc(d("", "a") + d(",,,", "b")),
     {{0, 3000, {"a"}, 1, kWhite, 25.0f}, {0, 3000, {"b"}, 1, kWhite, 25.0f}}},
    {"non-numeric field reads 0",
     doc(d("3,abc,25,255", "x") + d("x,1,y,z", "y")),
     {{3000, 6000, {"x"}, 0, 255, 25.0f}, {0, 3000, {"y"}, 1, 0, 0.0f}}},
    {"further fields ignored",
     doc(d("1,4,30,65280,1422201084,0,057075e9,757076900", "x")),
     {{1000, 4000, {"x"}, 4, 65280, 30.0f}}},
    {"single quotes and upper-case P",
     doc("<d p='1,1,25,1'>a</d><d P=\"2,1,25,2\">b</d>"),
     {{1000, 4000, {"a"}, 1, 1, 25.0f}, {2000, 5000, {"b"}, 1, 2, 25.0f}}},
    {"space before = hides p", doc("<d p =\"1,1,25,1\">a</d>" + d("2", "b")), {{2000, 5000, {"b"}, 1, kWhite, 25.0f}}},
    {"upper-case D not seen", doc("<D p=\"1\">a</D>" + d("2", "b")), {{2000, 5000, {"b"}, 1, kWhite, 25.0f}}},
    {"other attributes around p",
     doc("<d id=\"7\" p=\"2,4\" user=\"x\">b</d>"),
     {{2000, 5000, {"b"}, 4, kWhite, 25.0f}}},
    {"references decoded",
     doc(d("1", "a &amp; b") + d("2", "&lt;3")),
     {{1000, 4000, {"a & b"}, 1, kWhite, 25.0f}, {2000, 5000, {"<3"}, 1, kWhite, 25.0f}}},
    {"markup dropped", doc(d("1", "a<b>c</b>d")), {{1000, 4000, {"acd"}, 1, kWhite, 25.0f}}},
    {"only a lower-case closing tag ends the comment",
     doc("<d p=\"1\">a</D>b</d><d p=\"2\">c</d >d</d>" + d("3", "e")),
     {{1000, 4000, {"ab"}, 1, kWhite, 25.0f},
      {2000, 5000, {"cd"}, 1, kWhite, 25.0f},
      {3000, 6000, {"e"}, 1, kWhite, 25.0f}}},
    {"blank comment gives an empty line", doc(d("1", "   ")), {{1000, 4000, {""}, 1, kWhite, 25.0f}}},
    {"comment trimmed", doc(d("1", "\r\n\t x y \t")), {{1000, 4000, {"x y"}, 1, kWhite, 25.0f}}},
    {"document order kept when times decrease",
     doc(d("3", "c") + d("2", "b") + d("1", "a")),
     {{3000, 6000, {"c"}, 1, kWhite, 25.0f},
      {2000, 5000, {"b"}, 1, kWhite, 25.0f},
      {1000, 4000, {"a"}, 1, kWhite, 25.0f}}},
    {"missing closing tag borrows the next one",
     doc("<d p=\"1\">open" + d("2", "b")),
     {{1000, 4000, {"openb"}, 1, kWhite, 25.0f}}},
    {"element without closing tag skipped", doc(d("1", "a") + "<d p=\"2\">b"), {{1000, 4000, {"a"}, 1, kWhite, 25.0f}}},
    {"element without p skipped", doc("<d id=\"1\">a</d>" + d("2", "b")), {{2000, 5000, {"b"}, 1, kWhite, 25.0f}}},
    {"unclosed start tag ends the scan", doc(d("1", "a")) + "<d p=\"2\"", {{1000, 4000, {"a"}, 1, kWhite, 25.0f}}},
    {"p value cut at 511 bytes",
     doc(d("1,2,3," + std::string(505, ',') + "255", "x")),
     {{1000, 4000, {"x"}, 2, kWhite, 3.0f}}},
    {"attribute beyond 1023 bytes of the tag unseen",
     doc("<d x=\"" + std::string(1020, 'a') + "\" p=\"1\">a</d>" + d("2", "b")),
     {{2000, 5000, {"b"}, 1, kWhite, 25.0f}}},
    {"comment cut at 65535 bytes",
     doc(d("1", std::string(70000, 'x'))),
     {{1000, 4000, {std::string(65535, 'x')}, 1, kWhite, 25.0f}}},
    {"comment cut at 65535 bytes then the next",
     doc(d("1", std::string(65540, 'x')) + d("2", "next")),
     {{1000, 4000, {std::string(65535, 'x')}, 1, kWhite, 25.0f}, {2000, 5000, {"next"}, 1, kWhite, 25.0f}}},
    {"comments in place beside blanks and markup",
     doc(d("1", " a ") + d("2", "b\n") + d("3", "c<br/>d") + d("4", "e") + "<d p=\"5\">f<d p=\"6\">g</d>" +
         d("7", "h")),
     {{1000, 4000, {"a"}, 1, kWhite, 25.0f},
      {2000, 5000, {"b"}, 1, kWhite, 25.0f},
      {3000, 6000, {"cd"}, 1, kWhite, 25.0f},
      {4000, 7000, {"e"}, 1, kWhite, 25.0f},
      {5000, 8000, {"fg"}, 1, kWhite, 25.0f},
      {7000, 10000, {"h"}, 1, kWhite, 25.0f}}},
    {"nan and inf read 0",
     doc(d("nan,1,inf,1", "a") + d("1e309,1,-inf,1", "b")),
     {{0, 3000, {"a"}, 1, 1, 0.0f}, {0, 3000, {"b"}, 1, 1, 0.0f}}},
    {"font size beyond float reads 0", doc(d("1,1,1e39,1", "x")), {{1000, 4000, {"x"}, 1, 1, 0.0f}}},
    {"mode beyond int saturates",
     doc(d("1,99999999999", "a") + d("1,-99999999999", "b")),
     {{1000, 4000, {"a"}, 2147483647, kWhite, 25.0f}, {1000, 4000, {"b"}, -2147483648, kWhite, 25.0f}}},
    {"time beyond int32 saturates",
     doc(d("1e12", "a") + d("-1e12", "b") + d("2147482", "c")),
     {{2147483647, 2147483647, {"a"}, 1, kWhite, 25.0f},
      {-2147483648, -2147480648, {"b"}, 1, kWhite, 25.0f},
      {2147482000, 2147483647, {"c"}, 1, kWhite, 25.0f}}},
};

class BilibiliCases : public ::testing::TestWithParam<bilibili_case> {};

// A failed status stops the case at once, since the cues and format compared afterwards would
// describe no successful parse.
TEST_P(BilibiliCases, ParsesAsBilibili) {
  const bilibili_case &c = GetParam();
  ASSERT_EQ(parse(c.text, SUB_FORMAT_BILIBILI), SUB_OK) << sub_last_error();
  EXPECT_EQ(danmaku_cues(), c.expected);
  EXPECT_EQ(sub_detected_format(), SUB_FORMAT_BILIBILI);
}

INSTANTIATE_TEST_SUITE_P(Bilibili, BilibiliCases, ::testing::ValuesIn(kCases), subtest::case_name());

// Five ways to end with no cue: no element, elements with no closing tag after them, an element
// without p, a start tag that never ends, and plain text. They share one code and message, and the
// cue count must be 0.
TEST(Bilibili, NothingTakenFails) {
  for (const std::string &text : {doc(""), doc("<d p=\"1\">a<d p=\"2\">b"), doc("<d id=\"1\">a</d>"),
                                  std::string("<d p=\"1\""), std::string("no markup at all")}) {
    EXPECT_EQ(parse(text, SUB_FORMAT_BILIBILI), SUB_ERR_NO_CUES) << text;
    EXPECT_STREQ(sub_last_error(), "no Bilibili danmaku");
    EXPECT_EQ(sub_cue_count(), 0);
  }
}

// The JSON is compared as a whole string, so key order, spacing and number format are fixed here;
// a change to any of them breaks this test even when the values stay equal.
TEST(Bilibili, ResultDocumentExactly) {
  ASSERT_EQ(parse(doc(d("1,1,25,16777215", "hi")), SUB_FORMAT_BILIBILI), SUB_OK);
  EXPECT_STREQ(sub_result_json(),
               R"({"format":"bilibili","cues":[{"start":1000,"end":4000,"lines":["hi"],"danmu":true,"mode":1,)"
               R"("color":16777215,"fontsize":25.0}]})");
  // The size passes through a float: 25.2 has no exact float value and prints as
  // 25.200000762939453, while 18.5 is exact and prints unchanged. The negative start must keep its
  // sign in the output.
  ASSERT_EQ(parse(doc(d("-0.5,4,25.2,255", "x") + d("2,5,18.5,0", "y")), SUB_FORMAT_BILIBILI), SUB_OK);
  EXPECT_STREQ(sub_result_json(),
               R"({"format":"bilibili","cues":[{"start":-500,"end":2500,"lines":["x"],"danmu":true,"mode":4,)"
               R"("color":255,"fontsize":25.200000762939453},{"start":2000,"end":5000,"lines":["y"],"danmu":true,)"
               R"("mode":5,"color":0,"fontsize":18.5}]})");
}

// An explicit YouTube request is not final for this text: it succeeds as Bilibili, and both the
// detected format and the JSON name the parser that gave the cues, not the one asked for.
TEST(Bilibili, YouTubeRequestRetriedAsBilibili) {
  ASSERT_EQ(parse(doc(d("1,1,25,255", "hi")), SUB_FORMAT_YTXML), SUB_OK) << sub_last_error();
  EXPECT_EQ(sub_detected_format(), SUB_FORMAT_BILIBILI);
  EXPECT_EQ(danmaku_cues(), (std::vector<danmaku_cue>{{1000, 4000, {"hi"}, 1, 255, 25.0f}}));
  EXPECT_STREQ(sub_result_json(),
               R"({"format":"bilibili","cues":[{"start":1000,"end":4000,"lines":["hi"],"danmu":true,"mode":1,)"
               R"("color":255,"fontsize":25.0}]})");
}

// Start tags are read in 16-byte blocks and their last bytes one by one: p
// before, after and inside fillers of every length, the tag's '>' at every
// position of a block and among the last bytes of the text.
TEST(Bilibili, StartTagsOfEveryLengthAcrossBlockEdges) {
  // Lengths 0 to 40 span more than two blocks of 16, so every offset within a block comes up at
  // least twice.
  for (size_t pad = 0; pad <= 40; pad++) {
    std::string filler(pad, 'x'), zeros(pad, '0');
    SCOPED_TRACE("filler of " + std::to_string(pad));
    // The filler sits before p, then after it, then inside its value as leading zeros, where
    // "3,0004" must still read as mode 4.
    std::string elements = "<d a=\"" + filler + "\" p=\"1,1,25,255\">a</d><d p=\"2,1,25,255\" b=\"" + filler +
                           "\">b</d>" + d("3," + zeros + "4", "c");
    ASSERT_EQ(parse(doc(elements), SUB_FORMAT_BILIBILI), SUB_OK);
    EXPECT_EQ(danmaku_cues(), (std::vector<danmaku_cue>{{1000, 4000, {"a"}, 1, 255, 25.0f},
                                                        {2000, 5000, {"b"}, 1, 255, 25.0f},
                                                        {3000, 6000, {"c"}, 4, kWhite, 25.0f}}));
    // The filler touches the p without a blank, as in "<d xxp=", and the attribute is still found.
    // The text ends right after the closing tag, which brings the tag's '>' close to the end of
    // the buffer.
    ASSERT_EQ(parse(d("1", "a") + "<d " + filler + "p=\"2\">b</d>", SUB_FORMAT_BILIBILI), SUB_OK);
    EXPECT_EQ(danmaku_cues(),
              (std::vector<danmaku_cue>{{1000, 4000, {"a"}, 1, kWhite, 25.0f}, {2000, 5000, {"b"}, 1, kWhite, 25.0f}}));
    // Here the text stops inside the p value. The unfinished tag must yield nothing and leave the
    // first cue intact.
    ASSERT_EQ(parse(d("1", "a") + "<d p=\"2," + zeros, SUB_FORMAT_BILIBILI), SUB_OK);
    EXPECT_EQ(danmaku_cues(), (std::vector<danmaku_cue>{{1000, 4000, {"a"}, 1, kWhite, 25.0f}}));
  }
}

// The p attribute is looked for in a tag's first 1023 bytes: its '=' seen
// up to the 1022nd, the value cut where the 1023 bytes end.
TEST(Bilibili, AttributeAtTheTagCut) {
  // The limit counts from '<'. With filler 1016, "<d " and the filler take 1019 bytes, so p is
  // byte 1020, '=' 1021, the quote 1022 and "5" 1023. One more filler byte pushes "5" out and the
  // time falls back to 0; with two more the '=' is byte 1023 and the element gives no cue.
  struct {
    size_t filler;
    std::vector<danmaku_cue> expected;
  } const cases[] = {
      {1016, {{5000, 8000, {"a"}, 1, kWhite, 25.0f}}},  // "5" the last byte kept
      {1017, {{0, 3000, {"a"}, 1, kWhite, 25.0f}}},     // the value cut empty
      {1018, {}},                                       // the '=' beyond
  };
  for (const auto &c : cases) {
    std::string text = doc("<d " + std::string(c.filler, 'x') + "p=\"5\">a</d>" + d("9", "b"));
    ASSERT_EQ(parse(text, SUB_FORMAT_BILIBILI), SUB_OK) << c.filler;
    std::vector<danmaku_cue> expected = c.expected;
    // The element after the long tag must come through in all three cases, which shows that the
    // cut limits the attribute search and not where the scan resumes.
    expected.push_back({9000, 12000, {"b"}, 1, kWhite, 25.0f});
    EXPECT_EQ(danmaku_cues(), expected) << c.filler;
  }
}

// The text is about 2 MB. Searching it to the end for a closing tag from each of the 200000
// elements would read some 2e11 bytes, so a quadratic scan shows as a run that hardly finishes; no
// time is measured.
TEST(Bilibili, ManyUnclosedElementsStayLinear) {
  std::string text = "<i>";
  for (int i = 0; i < 200000; i++) text += "<d p=\"1\">a";
  // The first element takes the single closing tag at the end and swallows all the others, hence
  // one cue.
  EXPECT_EQ(parse(text + d("2", "b") + "</i>", SUB_FORMAT_BILIBILI), SUB_OK);
  EXPECT_EQ(sub_cue_count(), 1);
  // With no closing tag anywhere, every element goes without a cue.
  EXPECT_EQ(parse(text, SUB_FORMAT_BILIBILI), SUB_ERR_NO_CUES);
}

// No format is passed, so detection has to pick Bilibili from the content.
TEST(Bilibili, BundledSampleWithAllModesAndColours) {
  ASSERT_EQ(parse(subtest::read_file(SUB_TEST_DATA "/bilibili/all_modes.xml")), SUB_OK) << sub_last_error();
  EXPECT_EQ(sub_detected_format(), SUB_FORMAT_BILIBILI);
  // The cue at 2000 follows the one at 10000 because document order is kept. Modes 7, 8 and 9 are
  // passed on as numbers, and the bracketed text of the mode 7 comment stays one plain line.
  EXPECT_EQ(danmaku_cues(), (std::vector<danmaku_cue>{
                                {500, 3500, {"scrolling white"}, 1, kWhite, 25.0f},
                                {3200, 6200, {"bottom red"}, 4, 0xFF0000, 25.0f},
                                {5750, 8750, {"top green"}, 5, 0x00FF00, 25.0f},
                                {7000, 10000, {"reverse blue"}, 6, 0x0000FF, 25.0f},
                                {8125, 11125, {"[0,0,\"1-1\",4.5,\"positioned & faded\",0,0]"}, 7, 0xFFFF00, 25.0f},
                                {9500, 12500, {"var s = 1 < 2;"}, 8, 0, 0.0f},
                                {10000, 13000, {"small orange \xe5\xad\x97\xe5\xb9\x95"}, 1, 0xFF8800, 18.0f},
                                {2000, 5000, {"big \"purple\""}, 1, 0xCC00FF, 36.0f},
                                {12000, 15000, {"mode nine"}, 9, 0x9900FF, 25.0f},
                            }));
}

TEST(Bilibili, BundledWindows1252Sample) {
  ASSERT_EQ(parse(subtest::read_file(SUB_TEST_DATA "/bilibili/cp1252.xml"), SUB_FORMAT_BILIBILI), SUB_OK)
      << sub_last_error();
  // The expected lines are UTF-8. The curly quotes matter most: Windows-1252 and ISO-8859-1 agree
  // on the accented letters but not on these. The literal is split before "e" because a hex escape
  // would otherwise take that letter as another digit.
  EXPECT_EQ(danmaku_cues(),
            (std::vector<danmaku_cue>{
                {1500,
                 4500,
                 {"Caf\xc3\xa9 cr\xc3\xa8me br\xc3\xbbl\xc3\xa9"
                  "e"},
                 1,
                 kWhite,
                 25.0f},
                {2500, 5500, {"Na\xc3\xafve d\xc3\xa9j\xc3\xa0 vu \xe2\x80\x9cok\xe2\x80\x9d"}, 1, kWhite, 25.0f}}));
}

}  // namespace
