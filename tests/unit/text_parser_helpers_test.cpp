// Helpers of the ASS, SubViewer and MicroDVD parsers, tested on their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "byte_variants.h"
#include "sub_parsers_text/ass.h"
#include "sub_parsers_text/cue_line_buffer.h"
#include "sub_parsers_text/microdvd.h"
#include "sub_parsers_text/subviewer.h"
#include "sub_util/state.h"
#include "sub_util/timestamp.h"
#include "test_support.h"

namespace {

// Parsers under test write to the global `g_sub`, so it is reset both before and after each test:
// cues left by an earlier test cannot shift the counts here, and none leak into the next one.
class CueStore : public ::testing::Test {
 protected:
  void SetUp() override { sub_state_reset(); }
  void TearDown() override { sub_state_reset(); }

  // Copies the stored text of one cue's lines. The index is not checked, so it must be that of a
  // cue that was added; a test with a failed cue looks at `cue_count` instead.
  static std::vector<std::string> lines_of(int cue) {
    std::vector<std::string> out;
    for (int i = 0; i < g_sub.cues[cue].lines.count; i++) out.emplace_back(g_sub.cues[cue].lines.items[i].text);
    return out;
  }
};

struct split_case {
  const char *name;
  const char *text;
  std::vector<std::string> lines;
};

// Text between breaks is kept only when it is not empty, so a text made of breaks alone yields no
// lines. In the last case the text is a, two backslashes, N, b: the first backslash is plain text
// and the second pairs with the N, which gives "a\" and "b".
const split_case kSplitCases[] = {
    {"plain", "Hello, world", {"Hello, world"}},
    {"upper and lower break", "a\\Nb\\nc", {"a", "b", "c"}},
    {"breaks at the edges and doubled", "\\Na\\N\\Nb\\n", {"a", "b"}},
    {"breaks only", "\\N\\n", {}},
    {"empty", "", {}},
    {"other codes kept", "{\\b1}x\\hy\\", {"{\\b1}x\\hy\\"}},
    {"escaped backslash before N still breaks", "a\\\\Nb", {"a\\", "b"}},
};

// Combines the resetting fixture with a parameter, so every case starts with an empty cue store.
class AssSplit : public CueStore, public ::testing::WithParamInterface<split_case> {};

TEST_P(AssSplit, AppendsLines) {
  int cue = sub_cue_add(0, 1);
  ass_split_text_lines(cue, GetParam().text);
  EXPECT_EQ(lines_of(cue), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Ass, AssSplit, ::testing::ValuesIn(kSplitCases), subtest::case_name());

TEST_F(CueStore, AssSplitOnFailedCueIsHarmless) {
  ass_split_text_lines(-1, "a\\Nb");
  EXPECT_EQ(g_sub.cue_count, 0);
}

// The limit counts per line, not per text: 65534 bytes pass, and the second line then reaches
// exactly 65535. Reaching it ends the splitting, so "next" is not stored although a break stands
// before it.
TEST_F(CueStore, AssSplitCutsAt65535BytesAndDropsTheRest) {
  int cue = sub_cue_add(0, 1);
  std::string exact(65535, 'x');
  ass_split_text_lines(cue, (std::string(65534, 'a') + "\\N" + exact + "\\Nnext").c_str());
  ASSERT_EQ(lines_of(cue).size(), 2u);
  EXPECT_EQ(lines_of(cue)[0].size(), 65534u);
  EXPECT_EQ(lines_of(cue)[1], exact);
}

// The driver retries a failed MicroDVD request as SubViewer, so the parser's
// own failure is only seen here.
TEST_F(CueStore, MicrodvdWithoutCueLinesFails) {
  // The first line only gives the frame rate, and the second has a square bracket where its first
  // brace should close, so neither makes a cue.
  const char text[] = "{1}{1}23.976\n{10]{20}x\n";
  EXPECT_EQ(sub_parse_microdvd(text, sizeof text - 1), SUB_ERR_NO_CUES);
  EXPECT_STREQ(g_sub.error, "no MicroDVD cues");
  EXPECT_EQ(g_sub.cue_count, 0);
}

struct ts_case {
  const char *line;
  int expected;
};

// Only the shape counts: 98:76:54.32 passes since its digits are not range-checked, and text after
// the shape is allowed, but a leading space is not.
const ts_case kTimestampCases[] = {
    {"00:00:01.00,00:00:04.50", 1}, {"12:34:56.78,98:76:54.32 tail", 1}, {" 00:00:01.00,00:00:04.50", 0},
    {"00:00:01,00,00:00:04.50", 0}, {"0:00:01.00,00:00:04.50", 0},       {"00:00:01.00,00:00:04.5", 0},
    {"00:00:01.00 00:00:04.50", 0}, {"00:00:01.000,00:00:04.50", 0},     {"", 0},
};

class SubviewerTimestamp : public ::testing::TestWithParam<ts_case> {};

TEST_P(SubviewerTimestamp, Recognises) {
  EXPECT_EQ(is_subviewer_ts(GetParam().line), GetParam().expected) << GetParam().line;
  EXPECT_EQ(is_subviewer_ts_view(GetParam().line), GetParam().expected == 1) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(Subviewer, SubviewerTimestamp, ::testing::ValuesIn(kTimestampCases));

TEST(SubviewerTimestamp, NullAndShortViewsAreNoTimestamp) {
  EXPECT_EQ(is_subviewer_ts(nullptr), 0);
  // The view ends before the shape does; the byte after it is never read.
  const char text[] = "00:00:01.00,00:00:04.50";
  // The shape takes 23 bytes, so a view of 22 lacks just the last digit.
  EXPECT_FALSE(is_subviewer_ts_view(std::string_view(text, 22)));
}

// The shape rule position by position, against the word-at-a-time check:
// every byte of a timing line replaced in turn, in the C and the view form.
TEST(SubviewerTimestamp, EveryByteReplacedReadsAsTheShape) {
  // A 0 in the shape stands for any digit, and every other byte must match exactly. Bytes beyond
  // the shape are ignored.
  auto fits = [](std::string_view line) {
    const std::string_view kShape = "00:00:00.00,00:00:00.00";
    if (line.size() < kShape.size()) return false;
    for (size_t i = 0; i < kShape.size(); i++) {
      unsigned char c = static_cast<unsigned char>(line[i]);
      if (kShape[i] == '0' ? c < '0' || c > '9' : c != static_cast<unsigned char>(kShape[i])) return false;
    }
    return true;
  };
  // The view need not end in a NUL, so the C form gets a copy. Its expected value is also worked
  // out from `c_str()`, because a NUL put in by a variant ends the text there.
  subtest::for_each_variant("12:34:56.78,98:76:54.32 tail", [&fits](std::string_view line) {
    std::string copy(line);
    EXPECT_EQ(is_subviewer_ts_view(line), fits(line)) << ::testing::PrintToString(copy);
    EXPECT_EQ(is_subviewer_ts(copy.c_str()), fits(copy.c_str()) ? 1 : 0) << ::testing::PrintToString(copy);
  });
}

// The view reader ends where the view does, as the C reader ends at the NUL.
TEST(SsaTimeView, EndOfViewIsEndOfText) {
  const char text[] = "1:02:03.456789";
  for (size_t n = 0; n <= sizeof text - 1; n++) {
    std::string copy(text, n);
    EXPECT_EQ(sub_parse_ssa_time_view(std::string_view(text, n)), sub_parse_ssa_time(copy.c_str())) << copy;
  }
  // The loop only shows that both readers agree, so two results are fixed here. Nine bytes are
  // 1:02:03.4, that is 3723 seconds and 400 ms; the digits that follow in the array must not
  // count. Five bytes stop before the seconds and fail.
  EXPECT_EQ(sub_parse_ssa_time_view(std::string_view(text, 9)), 3723400);
  EXPECT_EQ(sub_parse_ssa_time_view(std::string_view(text, 5)), -1);
}

TEST(CueLineBuffer, OnePieceIsAView) {
  sub_cue_line_buffer line;
  std::string text = "hello";
  ASSERT_TRUE(line.append(text));
  // Equal pointers show that nothing was copied, so the text must outlive the view.
  EXPECT_EQ(line.view().data(), text.data());
  EXPECT_EQ(line.view(), "hello");
}

TEST(CueLineBuffer, PiecesJoinAndStopAtTheLimit) {
  sub_cue_line_buffer line;
  std::string big(SUB_CUE_LINE_MAX - 2, 'a');
  ASSERT_TRUE(line.append(big));
  // Two bytes of room are left for three, so "d" is dropped. The call still returns true: a cut is
  // not reported as a failure, and `full()` tells it instead.
  ASSERT_TRUE(line.append("bcd"));
  EXPECT_TRUE(line.full());
  EXPECT_EQ(line.view(), big + "bc");
  ASSERT_TRUE(line.append("e"));
  EXPECT_EQ(line.size(), SUB_CUE_LINE_MAX);
  line.clear();
  EXPECT_EQ(line.size(), 0u);
  ASSERT_TRUE(line.append("x"));
  ASSERT_TRUE(line.append("y"));
  EXPECT_EQ(line.view(), "xy");
}

TEST(CueLineBuffer, EmptyPiecesChangeNothing) {
  sub_cue_line_buffer line;
  ASSERT_TRUE(line.append(""));
  ASSERT_TRUE(line.append("z"));
  ASSERT_TRUE(line.append(""));
  EXPECT_EQ(line.view(), "z");
}

// Lines joined with line feeds: each case lists lines of its text by offset
// and length. Lines that follow each other one line feed apart stay a view
// of the text; any other join is a copy. Both read as a line feed and the
// line appended one after the other, cut at the limit.
struct joined_lines_case {
  const char *name;
  std::string text;
  std::vector<std::pair<size_t, size_t>> lines;
  // Checked by comparing the view's start with the first byte of `text`, so a true case must have
  // its first line at offset 0.
  bool stays_in_text;
};

const size_t kMax = SUB_CUE_LINE_MAX;
// Near the limit, kMax - 2 bytes, a line feed and "b" make exactly kMax and remain a view, while
// "bc" would make one more and is cut. After kMax - 1 bytes the line feed takes the last place and
// "b" is lost. With an empty first line the result is "one", which starts at offset 1 and so
// cannot match the start of the text.
const joined_lines_case kJoinedLinesCases[] = {
    {"one line", "one\ntwo", {{0, 3}}, true},
    {"one line feed apart", "one\ntwo\nthree\n", {{0, 3}, {4, 3}, {8, 5}}, true},
    {"an empty line between", "one\n\ntwo", {{0, 3}, {5, 3}}, false},
    {"a carriage return between", "one\r\ntwo", {{0, 3}, {5, 3}}, false},
    {"another byte between", "one two", {{0, 3}, {4, 3}}, false},
    {"the same line twice", "one\n", {{0, 3}, {0, 3}}, false},
    {"in the text, then not", "one\ntwo\nthree", {{0, 3}, {4, 3}, {0, 3}, {8, 5}}, false},
    {"filling the line exactly", std::string(kMax - 2, 'a') + "\nb", {{0, kMax - 2}, {kMax - 1, 1}}, true},
    {"one byte beyond the limit", std::string(kMax - 2, 'a') + "\nbc", {{0, kMax - 2}, {kMax - 1, 2}}, false},
    {"the line feed fills it", std::string(kMax - 1, 'a') + "\nb", {{0, kMax - 1}, {kMax, 1}}, false},
    {"full already", std::string(kMax, 'a') + "\nb", {{0, kMax}, {kMax + 1, 1}}, true},
    {"a first line beyond the limit", std::string(kMax + 1, 'a') + "\nb", {{0, kMax + 1}, {kMax + 2, 1}}, true},
    {"an empty first line", "\none", {{0, 0}, {1, 3}}, false},
};

class CueLineBufferLines : public ::testing::TestWithParam<joined_lines_case> {};

TEST_P(CueLineBufferLines, JoinAsALineFeedAndTheLine) {
  const joined_lines_case &c = GetParam();
  sub_cue_line_buffer line, by_pieces;
  for (auto [at, n] : c.lines) {
    std::string_view piece(c.text.data() + at, n);
    ASSERT_TRUE(line.append_line(piece));
    // The expected text is built with plain `append`. A line feed goes in only once something is
    // held, so an empty first line leaves no trace, whereas an empty line later on would add its
    // line feed.
    if (by_pieces.size() && !by_pieces.full()) {
      ASSERT_TRUE(by_pieces.append("\n"));
    }
    ASSERT_TRUE(by_pieces.append(piece));
  }
  EXPECT_EQ(line.view(), by_pieces.view());
  EXPECT_EQ(line.size(), by_pieces.size());
  EXPECT_EQ(line.view().data() == c.text.data(), c.stays_in_text);
  // The next line starts afresh.
  line.clear();
  // No line feed may precede "x": `clear()` must also forget that a line came before.
  ASSERT_TRUE(line.append_line("x"));
  EXPECT_EQ(line.view(), "x");
}

INSTANTIATE_TEST_SUITE_P(CueLineBuffer, CueLineBufferLines, ::testing::ValuesIn(kJoinedLinesCases),
                         subtest::case_name());

}  // namespace
