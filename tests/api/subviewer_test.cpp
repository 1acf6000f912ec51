// SubViewer 2 through the public interface.
#include <gtest/gtest.h>

#include "test_support.h"

using subtest::cue;
using subtest::cues;
using subtest::parse;

namespace {

// This must stay above kCases and kFailures. Objects in one source file are initialised in order
// of definition, and the rows of kCases are built from this string at startup.
const std::string kHeader = "[INFORMATION]\n[TITLE]Demo\n[END INFORMATION]\n";

// The text is a std::string because most rows are joined from kHeader and a literal.
struct subviewer_case {
  const char *name;
  std::string text;
  std::vector<cue> expected;
};

// Only [br] and [BR] split a cue into lines; a line feed in the source stays inside its line. So
// "a [br]b", "c[br]" and "d" give the three lines a, b\nc and d. Pieces are trimmed, and empty
// ones between or beside markers vanish. A text line of spaces is still text and gives a cue with
// no lines, whereas a timing line with nothing under it gives no cue. The largest time,
// 23:45:01.239, is 85501 seconds and 239 ms.
const subviewer_case kCases[] = {
    {"markers split lines", kHeader + "00:00:01.00,00:00:04.50\nHello[br]World\n", {{1000, 4500, {"Hello", "World"}}}},
    {"lowercase header", "[information]\n00:00:01.00,00:00:02.00\nx", {{1000, 2000, {"x"}}}},
    {"timing line without text yields no cue",
     kHeader + "00:00:01.00,00:00:02.00\n00:00:03.00,00:00:04.00\nB\n",
     {{3000, 4000, {"B"}}}},
    {"text lines joined with a line feed",
     kHeader + "00:00:01.00,00:00:02.00\nHello\r\nWorld\r\n",
     {{1000, 2000, {"Hello\nWorld"}}}},
    {"zero-length line skipped, spaces kept inside",
     kHeader + "00:00:01.00,00:00:02.00\nHello\n\n  \nWorld\n\n00:00:03.00,00:00:04.00\nB",
     {{1000, 2000, {"Hello\n  \nWorld"}}, {3000, 4000, {"B"}}}},
    {"indented timing line is text",
     kHeader + "00:00:01.00,00:00:02.00\nA\n 00:00:03.00,00:00:04.00\nB",
     {{1000, 2000, {"A\n 00:00:03.00,00:00:04.00\nB"}}}},
    {"end not after start skipped",
     kHeader + "00:00:05.00,00:00:05.00\nsame\n00:00:06.00,00:00:05.00\nback\n00:00:07.00,00:00:08.00\nok",
     {{7000, 8000, {"ok"}}}},
    {"markers at the edges and doubled",
     kHeader + "00:00:01.00,00:00:02.00\n[br]a[BR][br]b[br]\n",
     {{1000, 2000, {"a", "b"}}}},
    {"mixed case marker is text", kHeader + "00:00:01.00,00:00:02.00\na[Br]b", {{1000, 2000, {"a[Br]b"}}}},
    {"pieces trimmed", kHeader + "00:00:01.00,00:00:02.00\n a [br]\tb\n", {{1000, 2000, {"a", "b"}}}},
    {"spaces only give a cue without lines", kHeader + "00:00:01.00,00:00:02.00\n   \n", {{1000, 2000, {}}}},
    {"tail after the timing ignored, third fraction digit read",
     kHeader + "00:00:01.00,00:00:02.505 extra\nx",
     {{1000, 2505, {"x"}}}},
    {"every field of both times read", kHeader + "12:34:56.78,23:45:01.239\nx", {{45296780, 85501239, {"x"}}}},
    {"text lines one line feed apart, markers across them",
     kHeader + "00:00:01.00,00:00:02.00\na [br]b\nc[br]\nd\n\n00:00:03.00,00:00:04.00\ne\nf[br]g",
     {{1000, 2000, {"a", "b\nc", "d"}}, {3000, 4000, {"e\nf", "g"}}}},
    {"a timing line at the very end holds no cue",
     kHeader + "00:00:01.00,00:00:02.00\nx\n00:00:03.00,00:00:04.00",
     {{1000, 2000, {"x"}}}},
};

class SubviewerCases : public ::testing::TestWithParam<subviewer_case> {};

TEST_P(SubviewerCases, ParsesAsSubviewer) {
  const subviewer_case &c = GetParam();
  ASSERT_EQ(parse(c.text, SUB_FORMAT_SUBVIEWER), SUB_OK) << sub_last_error();
  EXPECT_EQ(cues(), c.expected);
  EXPECT_EQ(sub_detected_format(), SUB_FORMAT_SUBVIEWER);
}

INSTANTIATE_TEST_SUITE_P(Subviewer, SubviewerCases, ::testing::ValuesIn(kCases), subtest::case_name());

// A header followed by `filler` lines before the first timing line.
std::string with_filler(int filler) {
  std::string text = "[INFORMATION]\n";
  for (int i = 0; i < filler; i++) text += "[STYLE]x\n";
  return text + "00:00:01.00,00:00:02.00\nx\n";
}

struct subviewer_failure {
  const char *name;
  std::string text;
  const char *message;
};

// The rows follow the stages of the parser: the header line has to match in full, then a timing
// line must turn up within the first 21 lines, then at least one cue must have text.
const subviewer_failure kFailures[] = {
    {"no header", "00:00:01.00,00:00:02.00\nx\n", "SubViewer: missing [INFORMATION]"},
    {"header with a trailing space", "[INFORMATION] \n00:00:01.00,00:00:02.00\nx\n",
     "SubViewer: missing [INFORMATION]"},
    {"header only", "[INFORMATION]", "SubViewer: no timestamp"},
    {"timing line as the 22nd line", with_filler(20), "SubViewer: no timestamp"},
    {"no text under any timing line", "[INFORMATION]\n00:00:01.00,00:00:02.00\n\n00:00:03.00,00:00:04.00\n",
     "no SubViewer cues"},
};

class SubviewerFailures : public ::testing::TestWithParam<subviewer_failure> {};

TEST_P(SubviewerFailures, FailsWithMessage) {
  const subviewer_failure &f = GetParam();
  // All these failures share one error code, so only the message tells which stage gave up.
  EXPECT_EQ(parse(f.text, SUB_FORMAT_SUBVIEWER), SUB_ERR_NO_CUES);
  EXPECT_STREQ(sub_last_error(), f.message);
  EXPECT_EQ(sub_cue_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Subviewer, SubviewerFailures, ::testing::ValuesIn(kFailures), subtest::case_name());

// Pairs with the 22nd-line row of kFailures to pin the limit from both sides; a change to the
// limit has to move both.
TEST(Subviewer, TimingLineAsThe21stLineIsFound) {
  ASSERT_EQ(parse(with_filler(19), SUB_FORMAT_SUBVIEWER), SUB_OK) << sub_last_error();
  EXPECT_EQ(cues(), (std::vector<cue>{{1000, 2000, {"x"}}}));
}

TEST(Subviewer, JoinedTextCutAt65535Bytes) {
  // 65534 letters and the joining line feed make 65535 bytes. The trailing line feed is then
  // trimmed from the line, which leaves the letters alone, and neither the marker nor the later
  // text may show up as a further line.
  std::string text = kHeader + "00:00:01.00,00:00:02.00\n" + std::string(65534, 'a') + "\nb[br]c\nd\n";
  ASSERT_EQ(parse(text, SUB_FORMAT_SUBVIEWER), SUB_OK);
  // The line feed fills the buffer; nothing of the second line fits.
  EXPECT_EQ(cues(), (std::vector<cue>{{1000, 2000, {std::string(65534, 'a')}}}));
}

TEST(Subviewer, JoinedTextFillingTheLimitExactly) {
  // 65533 letters, a line feed and b make exactly 65535 bytes. With "bc" the text is one byte too
  // long and loses only the c, so both rounds expect the same cue. The second cue shows that
  // reading goes on after a cut.
  const std::string first(65533, 'a');
  for (const char *second : {"b", "bc"}) {
    std::string text = kHeader + "00:00:01.00,00:00:02.00\n" + first + "\n" + second + "\n00:00:03.00,00:00:04.00\nx\n";
    ASSERT_EQ(parse(text, SUB_FORMAT_SUBVIEWER), SUB_OK);
    EXPECT_EQ(cues(), (std::vector<cue>{{1000, 2000, {first + "\nb"}}, {3000, 4000, {"x"}}})) << second;
  }
}

// The driver reads a failed MicroDVD request once more as SubViewer; the
// first parser's message stays readable.
TEST(Subviewer, MicrodvdRequestRetriedAsSubviewer) {
  ASSERT_EQ(parse(kHeader + "00:00:01.00,00:00:04.50\nHello[br]World\n", SUB_FORMAT_MICRODVD), SUB_OK);
  EXPECT_EQ(sub_detected_format(), SUB_FORMAT_SUBVIEWER);
  // A message can therefore be present although the parse returned SUB_OK; callers have to judge
  // by the return code, not by the message.
  EXPECT_STREQ(sub_last_error(), "no MicroDVD cues");
  EXPECT_EQ(cues(), (std::vector<cue>{{1000, 4500, {"Hello", "World"}}}));
}

TEST(Subviewer, MicrodvdRequestOnNeitherFormatFails) {
  EXPECT_EQ(parse("plain text\n", SUB_FORMAT_MICRODVD), SUB_ERR_NO_CUES);
  // When both attempts fail, the message of the second one replaces the MicroDVD message.
  EXPECT_STREQ(sub_last_error(), "SubViewer: missing [INFORMATION]");
  EXPECT_EQ(sub_cue_count(), 0);
}

}  // namespace
