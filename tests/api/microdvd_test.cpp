// MicroDVD through the public interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "test_support.h"

using subtest::cue;
using subtest::cues;
using subtest::parse;

namespace {

struct microdvd_case {
  const char *name;
  std::string text;
  std::vector<cue> expected;
};

const microdvd_case kCases[] = {
    {"default rate and bar", "{0}{25}Hello|World", {{0, 1000, {"Hello", "World"}}}},
    {"rate line", "{1}{1}23.976\n{24}{48}Hi", {{1001, 2002, {"Hi"}}}},
    // 967000 / 23.976 in single precision rounds up to 40332.0; in double it
    // stays just below and would truncate to 40331.
    {"single precision quotient", "{1}{1}23.976\n{967}{968}x", {{40332, 40373, {"x"}}}},
    {"rate followed by a space or a group", "{1}{1}50 fps\n{50}{100}a", {{1000, 2000, {"a"}}}},
    {"rate followed by a group", "{1}{1}50{x}\n{50}{100}a", {{1000, 2000, {"a"}}}},
    {"first line read as a rate", "{0}{25}5 minutes later\n{5}{10}a", {{1000, 2000, {"a"}}}},
    {"number followed by a letter is a cue", "{0}{25}25fps", {{0, 1000, {"25fps"}}}},
    {"120 is no rate", "{0}{25}120", {{0, 1000, {"120"}}}},
    {"1 is no rate", "{0}{25}1", {{0, 1000, {"1"}}}},
    {"only the first cue line may set the rate", "{0}{25}Hi\n{1}{1}50\n", {{0, 1000, {"Hi"}}, {40, 40, {"50"}}}},
    {"a rejected line does not count as the first", "{ 0}{25}30\n{0}{1}30\n{30}{60}y", {{1000, 2000, {"y"}}}},
    {"square brackets", "[10][20]Text", {{400, 800, {"Text"}}}},
    {"mixed bracket kinds", "{10}[20]Text", {{400, 800, {"Text"}}}},
    {"negative frames", "{-10}{20}x", {{-400, 800, {"x"}}}},
    {"style groups dropped", "{0}{25}{y:i}Hello {c:$0000FF}you", {{0, 1000, {"Hello you"}}}},
    {"spaces around the bar stay", "{0}{25}Hello | World", {{0, 1000, {"Hello ", " World"}}}},
    {"no text gives a cue without lines", "{0}{25}", {{0, 1000, {}}}},
    {"empty pieces dropped", "{0}{25}||a||{y:b}|", {{0, 1000, {"a"}}}},
    {"group of 32 bytes dropped, of 33 kept",
     "{0}{25}a{012345678901234567890123456789}b{0123456789012345678901234567890}c",
     {{0, 1000, {"ab{0123456789012345678901234567890}c"}}}},
    {"unclosed brace stays", "{0}{25}a{b|c", {{0, 1000, {"a{b", "c"}}}},
    {"a group may span a bar", "{0}{25}a{b|c}d", {{0, 1000, {"ad"}}}},
    {"lines trimmed, other lines skipped", "  junk\n\n \t{0}{25} x \r\n{a}{25}y\n", {{0, 1000, {" x"}}}},
    {"CRLF line ends", "{0}{25}a\r\n{25}{50}b\r\n", {{0, 1000, {"a"}}, {1000, 2000, {"b"}}}},
    // Frame numbers beyond the int range saturate, and so do the times.
    {"frames saturate", "{99999999999999999999}{-99999999999999999999}x", {{2147483647, -2147483647 - 1, {"x"}}}},
    {"times saturate", "{1}{1}1.5\n{3000000}{4000000}x", {{2000000000, 2147483647, {"x"}}}},
};

class MicrodvdCases : public ::testing::TestWithParam<microdvd_case> {};

TEST_P(MicrodvdCases, ParsesAsMicrodvd) {
  const microdvd_case &c = GetParam();
  ASSERT_EQ(parse(c.text, SUB_FORMAT_MICRODVD), SUB_OK) << sub_last_error();
  EXPECT_EQ(cues(), c.expected);
  EXPECT_EQ(sub_detected_format(), SUB_FORMAT_MICRODVD);
}

INSTANTIATE_TEST_SUITE_P(Microdvd, MicrodvdCases, ::testing::ValuesIn(kCases), subtest::case_name());

// A failed MicroDVD request is read once more as SubViewer, whose message is
// the one left (MicroDVD's own message is checked on the parser directly).
TEST(Microdvd, RateLineAloneFails) {
  EXPECT_EQ(parse("{1}{1}23.976\n{10]{20}x\n{ 0}{25}Hi\n", SUB_FORMAT_MICRODVD), SUB_ERR_NO_CUES);
  EXPECT_STREQ(sub_last_error(), "SubViewer: missing [INFORMATION]");
  EXPECT_EQ(sub_cue_count(), 0);
  EXPECT_EQ(sub_detected_format(), -1);
}

// Frame numbers of every length, each followed by more or fewer than eight
// bytes (a short number is read eight bytes at a time when they are there):
// every spelling of a frame gives the same time as the frame with more
// text after it.
TEST(Microdvd, FramesOfEveryLengthWhereverTheLineEnds) {
  const std::string digits = "98765432109876";
  for (size_t n = 1; n <= digits.size(); n++) {
    std::string frame = digits.substr(0, n);
    for (const std::string &text :
         {std::string(""), std::string("x"), std::string("abcdefgh"), std::string("{y:i}"), std::string("0123")}) {
      for (const char *sign : {"", "-"}) {
        std::string line = std::string("{") + sign + frame + "}[" + frame + "]" + text;
        std::string reference = line + std::string(16, 'z');
        ASSERT_EQ(parse(reference, SUB_FORMAT_MICRODVD), SUB_OK) << reference;
        int start = sub_cue_start_ms(0), end = sub_cue_end_ms(0);
        ASSERT_EQ(parse(line, SUB_FORMAT_MICRODVD), SUB_OK) << line;
        EXPECT_EQ(sub_cue_start_ms(0), start) << line;
        EXPECT_EQ(sub_cue_end_ms(0), end) << line;
      }
    }
  }
  ASSERT_EQ(parse("{9876543}{98765432}", SUB_FORMAT_MICRODVD), SUB_OK);
  EXPECT_EQ(sub_cue_start_ms(0), 395061728);  // single precision, as ever
  EXPECT_EQ(sub_cue_end_ms(0), 2147483647);
}

// A frame's digits end at any byte that is no digit, also one with its high
// bit set, and a frame without digits is no frame.
TEST(Microdvd, FrameDigitsEndAtAnyOtherByte) {
  for (const char *end : {"}", "a}", "\x80}", "\xff}", "/}", ":}", " }"}) {
    std::string line = std::string("{25}{50") + end + "text after the frame";
    bool closed = end[0] == '}';
    EXPECT_EQ(parse(line + "\n{75}{100}z", SUB_FORMAT_MICRODVD), SUB_OK) << line;
    EXPECT_EQ(sub_cue_count(), closed ? 2 : 1) << line;
  }
  EXPECT_EQ(parse("{}{50}text after the frame\n{75}{100}z", SUB_FORMAT_MICRODVD), SUB_OK);
  EXPECT_EQ(sub_cue_count(), 1);
}

// A head in braces with frames of up to eight digits is read eight bytes at
// a time where the line is long enough to look at them; any other head is
// read byte by byte, as square brackets always are. Either way the cue is the
// same, on both sides of every digit count and line length where they part,
// and a head that is no head is skipped either way.
TEST(Microdvd, BraceHeadsReadAsBracketHeads) {
  const std::string digits = "987654321";
  for (size_t n = 1; n <= digits.size(); n++) {
    for (size_t m = 1; m <= digits.size(); m++) {
      for (const char *text : {"", "x|y", "{y:i}z", "0123456789", "}{7}"}) {
        for (size_t pad = 0; pad <= 12; pad++) {
          std::string start = digits.substr(0, n), end = digits.substr(digits.size() - m);
          std::string tail = std::string(text).append(pad, 'p');
          ASSERT_EQ(parse(std::string("[").append(start).append("][").append(end).append("]").append(tail),
                          SUB_FORMAT_MICRODVD),
                    SUB_OK);
          std::vector<cue> expected = cues();
          std::string line = std::string("{").append(start).append("}{").append(end).append("}").append(tail);
          ASSERT_EQ(parse(line, SUB_FORMAT_MICRODVD), SUB_OK) << line;
          EXPECT_EQ(cues(), expected) << line;
        }
      }
    }
  }
  for (const char *head :
       {"{12a}{34}", "{12}a{34}", "{12}{34a}", "{12}{34", "{}{34}", "{12}{}", "{-12}{34", "{12{34}"}) {
    std::string line = std::string(head) + "text long enough to look at";
    ASSERT_EQ(parse(line + "\n{25}{50}z", SUB_FORMAT_MICRODVD), SUB_OK) << line;
    EXPECT_EQ(cues(), (std::vector<cue>{{1000, 2000, {"z"}}})) << line;
  }
  ASSERT_EQ(parse("{1234567}{7654321}text after the head", SUB_FORMAT_MICRODVD), SUB_OK);
  EXPECT_EQ(cues(), (std::vector<cue>{{49382680, 306172832, {"text after the head"}}}));
}

// Bars and style groups are found 64 bytes at a time: moved across the
// edges of those blocks and up to the text's last byte, they split and drop
// the same. A group of 32 bytes is dropped, one of 33 is text; a bar inside
// a group is not a line break.
TEST(Microdvd, BarsAndGroupsAcrossTheBlockEdges) {
  const std::string kept_group = std::string("{").append(31, 'x').append("}");
  for (size_t pad = 0; pad <= 140; pad++) {
    std::string text = std::string(pad, 'a') + "{y:i}b|{c|d}e|{" + std::string(30, 'x') + "}f|" + kept_group + "|";
    ASSERT_EQ(parse("{0}{25}" + text, SUB_FORMAT_MICRODVD), SUB_OK) << text;
    std::vector<std::string> expected = {std::string(pad, 'a') + "b", "e", "f", kept_group};
    ASSERT_EQ(sub_cue_line_count(0), static_cast<int>(expected.size())) << text;
    for (size_t i = 0; i < expected.size(); i++)
      EXPECT_EQ(std::string(sub_cue_line(0, static_cast<int>(i))), expected[i]) << text;
  }
}

TEST(Microdvd, LongLineCutAt65535Bytes) {
  std::string text = "{0}{25}" + std::string(65534, 'a') + "{y:i}bc|next";
  ASSERT_EQ(parse(text, SUB_FORMAT_MICRODVD), SUB_OK);
  ASSERT_EQ(sub_cue_line_count(0), 1);
  EXPECT_EQ(std::string(sub_cue_line(0, 0)), std::string(65534, 'a') + "b");
}

TEST(Microdvd, PiecesUpTo65535BytesKept) {
  std::string text = "{0}{25}" + std::string(65534, 'a') + "|" + std::string(70000, 'b');
  ASSERT_EQ(parse(text, SUB_FORMAT_MICRODVD), SUB_OK);
  ASSERT_EQ(sub_cue_line_count(0), 2);
  EXPECT_EQ(std::string(sub_cue_line(0, 0)).size(), 65534u);
  EXPECT_EQ(std::string(sub_cue_line(0, 1)), std::string(65535, 'b'));
}

}  // namespace

namespace {

// A piece of text that makes a line by itself is stored as it stands, one
// gathered from several pieces (around a style group) or cut at 65535 bytes
// through a buffer: the lines are the same on either side of each split,
// plain texts up to a block of 64 bytes and beyond included.
TEST(Microdvd, PiecesAloneAndGatheredMakeTheSameLines) {
  const std::string cut(65535, 'c');
  auto join = [](std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string &part : parts) out.append(part);
    return out;
  };
  struct piece_case {
    std::string text;
    std::vector<std::string> lines;
  };
  std::vector<piece_case> cases = {
      {"{y:i}a|b", {"a", "b"}},
      {"a|{y:i}b", {"a", "b"}},
      {"a{y:i}|b{y:i}", {"a", "b"}},
      {"|a|", {"a"}},
      {join({cut, "|next"}), {cut}},
      {join({cut.substr(1), "|next"}), {cut.substr(1), "next"}},
      {join({"x|", cut.substr(1)}), {"x", cut.substr(1)}},
      {join({"x|", cut, "d"}), {"x", cut}},
      {join({"{y:i}", cut, "|next"}), {cut}},
  };
  for (size_t n : {1, 2, 63, 64, 65, 127, 128, 129}) {
    const std::string plain(n, 'p');
    cases.push_back({plain, {plain}});
    cases.push_back({join({plain, "|q"}), {plain, "q"}});
    cases.push_back({join({"q|", plain}), {"q", plain}});
    cases.push_back({join({"{y:i}", plain}), {plain}});
  }
  for (const piece_case &c : cases) {
    ASSERT_EQ(parse(join({"{0}{25}", c.text, "\n{25}{50}z"}), SUB_FORMAT_MICRODVD), SUB_OK);
    EXPECT_EQ(cues(), (std::vector<cue>{{0, 1000, c.lines}, {1000, 2000, {"z"}}})) << c.text.substr(0, 80);
  }
}

// The marks of a short text are read in whole 16-byte steps where the file
// goes on past the text far enough, and exactly where it ends sooner: a
// bar or a group at the first, a middle or the last place of texts around
// one block, with 0 to 17 bytes of file after them (none: the text ends the
// file; else a line end and a line that is no cue, whose own marks must not
// count).
TEST(Microdvd, MarksFoundWhereverTheFileEndsAfterTheText) {
  for (const std::string mark : {"|", "{y:i}"}) {
    for (size_t len = mark.size(); len <= 80; len++) {
      size_t room = len - mark.size();
      for (size_t before : {size_t{0}, room / 2, room}) {
        const std::string a(before, 'a'), b(room - before, 'b');
        std::vector<std::string> expected;
        if (mark == "|") {
          if (!a.empty()) expected.push_back(a);
          if (!b.empty()) expected.push_back(b);
        } else if (!a.empty() || !b.empty()) {
          expected.push_back(std::string(a).append(b));
        }
        for (size_t after = 0; after <= 17; after++) {
          std::string file = std::string("{0}{25}").append(a).append(mark).append(b);
          if (after > 0) file.append("\n").append(std::string("{|jjjjjjjjjjjjjjjj").substr(0, after - 1));
          ASSERT_EQ(parse(file, SUB_FORMAT_MICRODVD), SUB_OK) << file;
          EXPECT_EQ(cues(), (std::vector<cue>{{0, 1000, expected}})) << file << " + " << after;
        }
      }
    }
  }
}

// A cue's lines that stand alone in the text are held until its text is
// read, up to eight of them; a line gathered around a group, or one beyond
// those held, has the cue stored at once. Cues of 0 to 12 lines, with
// gathered lines (copied, or one piece before a group) at none, the first,
// a middle, the last or both end places, keep their lines in order, each
// cue after another of the same kind.
TEST(Microdvd, LinesHeldOrStoredAtOnceKeepTheirOrder) {
  const std::pair<const char *, const char *> gathered[] = {{"g{y:i}h", "gh"}, {"g{y:i}", "g"}};
  for (const auto &[piece, line] : gathered) {
    for (int count = 0; count <= 12; count++) {
      const std::vector<std::vector<int>> places = {{}, {0}, {count / 2}, {count - 1}, {0, count - 1}};
      for (const std::vector<int> &at : places) {
        std::string text;
        std::vector<std::string> expected;
        for (int i = 0; i < count; i++) {
          if (i > 0) text += '|';
          std::string plain = "line";
          plain += std::to_string(i);
          if (std::find(at.begin(), at.end(), i) == at.end()) {
            text += plain;
            expected.push_back(plain);
          } else {
            text += std::to_string(i) + piece;
            expected.push_back(std::to_string(i) + line);
          }
        }
        std::string file = std::string("{0}{25}").append(text).append("\n{25}{50}").append(text);
        ASSERT_EQ(parse(file, SUB_FORMAT_MICRODVD), SUB_OK) << file;
        EXPECT_EQ(cues(), (std::vector<cue>{{0, 1000, expected}, {1000, 2000, expected}})) << file;
      }
    }
  }
}

}  // namespace
