// The cue store, error text and warnings.
#include "sub_util/state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

class State : public ::testing::Test {
 protected:
  void SetUp() override { sub_state_reset(); }
  void TearDown() override { sub_state_reset(); }

  // Makes a copy of text the current state's decoded text, padded as the
  // decoder pads it.
  static char *own_text(const std::string &text) {
    auto *copy = static_cast<char *>(malloc(text.size() + SUB_TEXT_PADDING));
    memcpy(copy, text.data(), text.size());
    memset(copy + text.size(), 0, SUB_TEXT_PADDING);
    free(g_sub.text);
    g_sub.text = copy;
    g_sub.text_len = text.size();
    return copy;
  }
};

TEST_F(State, CueArrayGrowsFromSixteenByDoubling) {
  for (int i = 0; i < 16; i++) ASSERT_EQ(sub_cue_add(i, i + 1), i);
  EXPECT_EQ(g_sub.cue_cap, 16);
  EXPECT_EQ(sub_cue_add(16, 17), 16);
  EXPECT_EQ(g_sub.cue_cap, 32);
  const sub_cue &cue = g_sub.cues[16];
  EXPECT_EQ(cue.start_ms, 16);
  EXPECT_EQ(cue.end_ms, 17);
  EXPECT_EQ(cue.lines.count, 0);
  EXPECT_EQ(cue.is_danmu, 0);
  EXPECT_EQ(cue.danmu_mode, 0);
  EXPECT_EQ(cue.danmu_color, 0u);
  EXPECT_EQ(cue.danmu_fontsize, 25.0f);
}

TEST_F(State, ReservedRoomTakesTheCuesWithoutGrowingAndGrowsBeyond) {
  ASSERT_EQ(sub_cue_add(0, 1), 0);
  ASSERT_EQ(sub_cue_add_line(0, "kept"), 0);
  sub_cues_reserve(100);
  ASSERT_EQ(g_sub.cue_cap, 101);
  const sub_cue *reserved = g_sub.cues;
  sub_cues_reserve(50);                 // room enough already
  sub_cues_reserve(size_t{INT32_MAX});  // more than the count may reach
  EXPECT_EQ(g_sub.cue_cap, 101);
  EXPECT_EQ(g_sub.cues, reserved);
  for (int i = 1; i <= 100; i++) ASSERT_EQ(sub_cue_add(i, i + 1), i);
  EXPECT_EQ(g_sub.cues, reserved);
  EXPECT_EQ(sub_cue_add(101, 102), 101);
  EXPECT_EQ(g_sub.cue_cap, 202);
  EXPECT_EQ(g_sub.cues[0].end_ms, 1);
  EXPECT_STREQ(g_sub.cues[0].lines.items[0].text, "kept");
  EXPECT_EQ(g_sub.cues[100].start_ms, 100);
  EXPECT_EQ(g_sub.cues[101].end_ms, 102);
}

TEST_F(State, AnyTimesAreStoredInOrder) {
  sub_cue_add(5000, 1000);
  sub_cue_add(-20, -10);
  EXPECT_EQ(g_sub.cues[0].start_ms, 5000);
  EXPECT_EQ(g_sub.cues[1].start_ms, -20);
}

TEST_F(State, LinesGrowFromOneByDoublingAndCopyTheirText) {
  int cue = sub_cue_add(0, 1);
  char text[] = "mutable";
  ASSERT_EQ(sub_cue_add_line(cue, text), 0);
  EXPECT_EQ(g_sub.cues[cue].lines.cap, 1);
  for (int i = 1; i < 4; i++) ASSERT_EQ(sub_cue_add_line(cue, text), 0);
  EXPECT_EQ(g_sub.cues[cue].lines.cap, 4);
  ASSERT_EQ(sub_cue_add_line(cue, nullptr), 0);
  EXPECT_EQ(g_sub.cues[cue].lines.cap, 8);
  text[0] = 'M';
  EXPECT_STREQ(g_sub.cues[cue].lines.items[0].text, "mutable");
  EXPECT_STREQ(g_sub.cues[cue].lines.items[4].text, "");
  ASSERT_EQ(sub_cue_add_line_n(cue, "abcdef", 3), 0);
  EXPECT_STREQ(g_sub.cues[cue].lines.items[5].text, "abc");
}

// A cue's array that ends where the arena's free space begins doubles where
// it stands; once anything else was taken after it, or the chunk has no
// room left for the doubling, it moves. The lines read the same either way.
TEST_F(State, ArrayAtTheTopOfTheArenaGrowsWhereItStands) {
  char *text = own_text("a b c d e f g h");
  const int first = sub_cue_add(0, 1);
  ASSERT_EQ(sub_cue_add_line_n(first, text, 1), 0);
  const sub_line *items = g_sub.cues[first].lines.items;
  ASSERT_EQ(sub_cue_add_line_n(first, text + 2, 1), 0);
  ASSERT_EQ(sub_cue_add_line(first, "copied"), 0);
  ASSERT_EQ(sub_cue_add_line_n(first, text + 4, 1), 0);
  EXPECT_EQ(g_sub.cues[first].lines.cap, 4);
  EXPECT_EQ(g_sub.cues[first].lines.items, items) << "grown twice in place";
  ASSERT_EQ(sub_cue_add_line_n(first, text + 6, 1), 0);
  EXPECT_NE(g_sub.cues[first].lines.items, items) << "a copy stands after the full array: it moves";
  ASSERT_EQ(sub_cue_add_line_n(first, text + 8, 1), 0);
  const int second = sub_cue_add(1, 2);
  ASSERT_EQ(sub_cue_add_line_n(second, text + 10, 1), 0);
  items = g_sub.cues[second].lines.items;
  // The chunk's room ends right after one doubling of the second cue's array.
  g_sub.arena.end = g_sub.arena.cur + sizeof(sub_line);
  ASSERT_EQ(sub_cue_add_line_n(second, text + 12, 1), 0);
  EXPECT_EQ(g_sub.cues[second].lines.items, items) << "the last room taken in place";
  ASSERT_EQ(sub_cue_add_line_n(second, text + 14, 1), 0);
  EXPECT_NE(g_sub.cues[second].lines.items, items) << "no room: moved to another chunk";

  sub_cues_terminate_views();
  const std::vector<std::vector<std::string>> expected = {{"a", "b", "copied", "c", "d", "e"}, {"f", "g", "h"}};
  for (int cue = 0; cue < 2; cue++) {
    const sub_strlist &lines = g_sub.cues[cue].lines;
    ASSERT_EQ(lines.count, static_cast<int>(expected[cue].size())) << "cue " << cue;
    for (int i = 0; i < lines.count; i++)
      EXPECT_STREQ(lines.items[i].text, expected[cue][i].c_str()) << "cue " << cue << ", line " << i;
  }
}

// Inside a forward reader's scope the usual view is stored at once; the
// first array of a cue when the chunk is full, an array that must move, a
// copy, an empty line and a view that would cut the one before take the
// general way. Every step leaves the arrays and lines as the general way
// does.
TEST_F(State, AForwardReadersLinesStandAsTheGeneralWayStoresThem) {
  const std::string source = "a b c d e f g h";
  struct step {
    int cue;          // -1: a new cue
    int at, len;      // of the text; len -1: a copy of "copied"
    bool chunk_full;  // the chunk's room ends at the arena's top first
  };
  const step steps[] = {
      {-1, 0, 0, false}, {0, 0, 1, false},  {0, 2, 1, false},  {0, 4, 1, false},  {0, 2, 1, false},  {0, 6, 1, false},
      {0, 0, -1, false}, {0, 8, 1, false},  {-1, 0, 0, true},  {1, 10, 1, true},  {1, 12, 1, false}, {1, 12, 0, false},
      {1, 14, 1, true},  {-1, 0, 0, false}, {2, 14, 1, false}, {-1, 0, 0, false}, {3, 14, 1, false},
  };
  auto store = [&](bool forward) {
    sub_state_reset();
    char *text = own_text(source);
    const bool saved = g_sub.end_views_as_stored;
    g_sub.end_views_as_stored = forward;
    std::vector<std::vector<int32_t>> caps;
    for (const step &s : steps) {
      if (s.chunk_full && g_sub.arena.cur) g_sub.arena.end = g_sub.arena.cur;
      if (s.cue < 0) {
        sub_cue_add(0, 1);
      } else if (s.len < 0) {
        EXPECT_EQ(sub_cue_add_line(s.cue, "copied"), 0);
      } else {
        EXPECT_EQ(sub_cue_add_line_n(s.cue, text + s.at, static_cast<size_t>(s.len)), 0);
      }
      caps.emplace_back();
      for (int c = 0; c < g_sub.cue_count; c++) caps.back().push_back(g_sub.cues[c].lines.cap);
    }
    g_sub.end_views_as_stored = saved;
    sub_cues_terminate_views();
    std::vector<std::vector<std::string>> lines(static_cast<size_t>(g_sub.cue_count));
    for (int c = 0; c < g_sub.cue_count; c++)
      for (int i = 0; i < g_sub.cues[c].lines.count; i++) {
        const sub_line &line = g_sub.cues[c].lines.items[i];
        EXPECT_EQ(strlen(line.text), line.len) << "cue " << c << ", line " << i;
        lines[static_cast<size_t>(c)].push_back(std::string(line.text, line.len) +
                                                (line.text >= text && line.text < text + source.size() ? "@" : ""));
      }
    return std::make_pair(caps, lines);
  };
  const auto general = store(false);
  const auto forward = store(true);
  EXPECT_EQ(forward.first, general.first) << "array sizes after each step";
  EXPECT_EQ(forward.second, general.second);
  const std::vector<std::vector<std::string>> expected = {
      {"a@", "b@", "c@", "b", "d@", "copied", "e@"}, {"f@", "g@", "", "h@"}, {"h@"}, {"h@"}};
  EXPECT_EQ(forward.second, expected) << "@: kept in the text";
  EXPECT_EQ(forward.first.back(), (std::vector<int32_t>{8, 4, 1, 1})) << "arrays of one slot first, then doubled";
}

TEST_F(State, LineForABadCueIsRefusedWithoutMessage) {
  sub_cue_add(0, 1);
  EXPECT_EQ(sub_cue_add_line(-1, "x"), -1);
  EXPECT_EQ(sub_cue_add_line(1, "x"), -1);
  EXPECT_EQ(sub_cue_add_line_n(1, "x", 1), -1);
  EXPECT_STREQ(g_sub.error, "");
}

TEST_F(State, StrlistPushAndFree) {
  sub_strlist list{};
  EXPECT_EQ(sub_strlist_push(&list, "a"), 0);
  EXPECT_EQ(sub_strlist_push(&list, nullptr), 0);
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.cap, 2);
  EXPECT_STREQ(list.items[1].text, "");
  sub_strlist_free(&list);
  EXPECT_EQ(list.items, nullptr);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.cap, 0);
  sub_strlist_free(nullptr);
}

// A cue stored with its lines at once holds what the cue and then its lines
// one by one leave. Inside a forward reader's scope, lines that are views in
// the order they stand in the text, each after the end byte of the one
// before and the first after the last view, take one step and an array of
// their count; any other set (or a full chunk or cue array) goes line by line.
TEST_F(State, ACueWithItsLinesHoldsWhatItsLinesOneByOneLeave) {
  const std::string source = "one\ntwo\nthree\nfour\nfive";
  static constexpr int kCopy = -1;  // an offset that stands for a line from outside the text
  struct lines_case {
    const char *name;
    std::vector<std::pair<int, size_t>> lines;  // offset, length
    bool one_step;
    std::pair<int, size_t> view_before = {kCopy, 0};  // stored in a cue before
    bool chunk_full = false;
    bool cues_full = false;
  };
  const lines_case cases[] = {
      {"one view", {{0, 3}}, true},
      {"views in order", {{0, 3}, {4, 3}, {8, 5}}, true},
      {"the last ends at the text's end", {{14, 4}, {19, 4}}, true},
      {"after the last view", {{4, 3}, {8, 5}}, true, {0, 3}},
      {"the same as the last view", {{0, 3}}, false, {0, 3}},
      {"before the last view", {{0, 3}}, false, {4, 3}},
      {"one begins inside the one before", {{0, 3}, {1, 2}}, false},
      {"out of order", {{4, 3}, {0, 3}}, false},
      {"an empty line", {{0, 3}, {4, 0}}, false},
      {"a line from outside the text", {{0, 3}, {kCopy, 6}}, false},
      {"the chunk is full", {{0, 3}, {4, 3}}, false, {kCopy, 0}, true},
      {"the cue array is full", {{0, 3}}, false, {kCopy, 0}, false, true},
  };
  const char outside[] = "copied";
  struct stored {
    std::vector<std::string> lines;  // "@" after a line kept in the text
    int32_t cap;
    std::string text;
  };
  auto store = [&](const lines_case &c, bool at_once) {
    sub_state_reset();
    char *text = own_text(source);
    sub_views_end_as_stored scope;
    EXPECT_EQ(sub_cue_add_line(sub_cue_add(0, 1), "first"), 0) << c.name;
    if (c.view_before.first != kCopy) {
      EXPECT_EQ(sub_cue_add_line_n(sub_cue_add(1, 2), text + c.view_before.first, c.view_before.second), 0) << c.name;
    }
    while (c.cues_full && g_sub.cue_count < g_sub.cue_cap) sub_cue_add(2, 3);
    if (c.chunk_full) g_sub.arena.end = g_sub.arena.cur;
    std::vector<sub_line> lines;
    for (const auto &[offset, len] : c.lines) lines.push_back({offset == kCopy ? outside : text + offset, len});
    int cue;
    if (at_once) {
      cue = sub_cue_add_with_lines(10, 20, lines.data(), static_cast<int>(lines.size()));
    } else {
      cue = sub_cue_add(10, 20);
      for (const sub_line &line : lines) EXPECT_EQ(sub_cue_add_line_n(cue, line.text, line.len), 0) << c.name;
    }
    EXPECT_EQ(cue, g_sub.cue_count - 1) << c.name;
    const sub_cue &stored_cue = g_sub.cues[cue];
    EXPECT_EQ(stored_cue.start_ms, 10) << c.name;
    EXPECT_EQ(stored_cue.end_ms, 20) << c.name;
    EXPECT_EQ(stored_cue.is_danmu, 0) << c.name;
    EXPECT_EQ(stored_cue.danmu_mode, 0) << c.name;
    EXPECT_EQ(stored_cue.danmu_color, 0u) << c.name;
    EXPECT_EQ(stored_cue.danmu_fontsize, SUB_DEFAULT_FONTSIZE) << c.name;
    stored result{{}, stored_cue.lines.cap, std::string(text, source.size())};
    for (int i = 0; i < stored_cue.lines.count; i++) {
      const sub_line &line = stored_cue.lines.items[i];
      EXPECT_EQ(strlen(line.text), line.len) << c.name << ", line " << i;
      result.lines.push_back(std::string(line.text, line.len) +
                             (line.text >= text && line.text < text + source.size() ? "@" : ""));
    }
    return result;
  };
  for (const lines_case &c : cases) {
    const stored at_once = store(c, true);
    const stored one_by_one = store(c, false);
    EXPECT_EQ(at_once.lines, one_by_one.lines) << c.name;
    EXPECT_EQ(at_once.text, one_by_one.text) << c.name << ": the NULs written";
    EXPECT_EQ(at_once.cap, c.one_step ? static_cast<int32_t>(c.lines.size()) : one_by_one.cap) << c.name;
  }
}

// Bytes just before the decoded text, in the same block, are no part of it:
// a line of them is copied, and the bytes stay as they were, even where the
// cue's last line is in the text.
TEST_F(State, LinesBeforeTheTextAreCopied) {
  char block[] = "abc\ndef\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0";
  g_sub.text = block + 4;
  g_sub.text_len = 3;
  struct not_owned {  // the text is not the state's to free
    ~not_owned() { g_sub.text = nullptr; }
  } text_given_back;
  sub_cue_add_line(sub_cue_add(0, 1), "first");  // the arena's first chunk
  {
    sub_views_end_as_stored scope;
    const sub_line lines[] = {{block, 3}, {block + 4, 3}};
    ASSERT_EQ(sub_cue_add_with_lines(1, 2, lines, 2), 1);
  }
  const sub_strlist &stored = g_sub.cues[1].lines;
  ASSERT_EQ(stored.count, 2);
  EXPECT_NE(stored.items[0].text, block);
  EXPECT_STREQ(stored.items[0].text, "abc");
  EXPECT_EQ(stored.items[1].text, block + 4) << "kept in the text";
  EXPECT_EQ(block[3], '\n');
}

// Another thread's state, or a document's, gets the cues and lines, not
// g_sub, even where g_sub has room at hand.
TEST_F(State, CuesAndLinesGoToTheCurrentState) {
  ASSERT_EQ(sub_cue_add_line(sub_cue_add(0, 1), "kept"), 0);
  sub_state other = sub_state_empty();
  {
    sub_state_scope scope(&other);
    const sub_line lines[] = {{"a", 1}, {"b", 1}};
    EXPECT_EQ(sub_cue_add_with_lines(5, 6, lines, 2), 0);
    EXPECT_EQ(sub_cue_add(7, 8), 1);
    EXPECT_EQ(sub_cue_add_line_n(1, "c", 1), 0);
    EXPECT_EQ(sub_cue_add_line_n(2, "d", 1), -1) << "no such cue in this state";
  }
  ASSERT_EQ(g_sub.cue_count, 1);
  EXPECT_EQ(g_sub.cues[0].lines.count, 1);
  ASSERT_EQ(other.cue_count, 2);
  EXPECT_EQ(other.cues[0].start_ms, 5);
  ASSERT_EQ(other.cues[0].lines.count, 2);
  EXPECT_STREQ(other.cues[0].lines.items[1].text, "b");
  EXPECT_EQ(other.cues[1].end_ms, 8);
  ASSERT_EQ(other.cues[1].lines.count, 1);
  EXPECT_STREQ(other.cues[1].lines.items[0].text, "c");
  sub_state_release(other);
}

TEST_F(State, WarningsStopAtSixtyFour) {
  for (int i = 0; i < 70; i++) sub_warn("test: warning %d", i);
  ASSERT_EQ(g_sub.warning_count, SUB_MAX_WARNINGS);
  EXPECT_STREQ(g_sub.warnings[0], "test: warning 0");
  EXPECT_STREQ(g_sub.warnings[63], "test: warning 63");
}

TEST_F(State, LongTextsAreCut) {
  std::string long_text(600, 'e');
  sub_set_error("%s", long_text.c_str());
  EXPECT_EQ(std::string(g_sub.error), long_text.substr(0, 511));
  sub_warn("%s", long_text.c_str());
  EXPECT_EQ(std::string(g_sub.warnings[0]), long_text.substr(0, 255));
}

// A parse keeps the cue array and the arena's chunks for the next one, which
// writes over them; only the pointers change hands, the content is new.
TEST_F(State, NextParseReusesTheMemoryOfTheLast) {
  const std::string line(1000, 'a');
  for (int i = 0; i < 1000; i++) ASSERT_EQ(sub_cue_add_line(sub_cue_add(i, i + 1), line.c_str()), 0);
  const sub_cue *cues = g_sub.cues;
  const sub_arena_chunk *newest = g_sub.arena.head;
  size_t total = g_sub.arena.total;
  sub_warn("w");
  sub_set_error("e");
  sub_state_begin_parse();
  EXPECT_EQ(g_sub.cue_count, 0);
  EXPECT_EQ(g_sub.warning_count, 0);
  EXPECT_STREQ(g_sub.error, "");
  EXPECT_EQ(g_sub.cues, cues);
  EXPECT_EQ(g_sub.arena.head, nullptr);
  EXPECT_EQ(g_sub.arena.spare_total, total);
  const std::string other(1000, 'b');
  for (int i = 0; i < 1000; i++) ASSERT_EQ(sub_cue_add_line(sub_cue_add(-i, i), other.c_str()), 0);
  EXPECT_EQ(g_sub.cues, cues);
  EXPECT_EQ(g_sub.arena.head, newest) << "the same chunks, taken again in order";
  EXPECT_EQ(g_sub.arena.total, total);
  EXPECT_EQ(g_sub.arena.spare, nullptr);
  for (int i = 0; i < 1000; i++) {
    ASSERT_EQ(g_sub.cues[i].start_ms, -i);
    ASSERT_EQ(g_sub.cues[i].lines.count, 1);
    ASSERT_EQ(g_sub.cues[i].lines.items[0].text, other) << "cue " << i;
  }
}

// Beyond the bound the memory goes back at once: a host that parsed one huge
// file does not keep its size in memory for the small ones after it.
TEST_F(State, MemoryBeyondTheBoundIsGivenBack) {
  const std::string line(SUB_CUE_LINE_MAX, 'a');
  for (size_t bytes = 0; bytes <= SUB_KEPT_MEMORY_MAX; bytes += line.size())
    ASSERT_EQ(sub_cue_add_line(sub_cue_add(0, 1), line.c_str()), 0);
  sub_cues_discard();
  EXPECT_EQ(g_sub.arena.head, nullptr);
  EXPECT_EQ(g_sub.arena.spare, nullptr);
  EXPECT_EQ(g_sub.arena.spare_total, 0u);
  sub_cue_add_line(sub_cue_add(0, 1), "x");
  sub_state_reset();
  EXPECT_EQ(g_sub.arena.spare, nullptr);
  EXPECT_EQ(g_sub.cues, nullptr);
}

// What one state keeps stays with it: a parse into another state (a
// document's) takes none of it, and that state gives its own spares back.
TEST_F(State, KeptMemoryStaysWithItsState) {
  const std::string line(1000, 'a');
  for (int i = 0; i < 100; i++) ASSERT_EQ(sub_cue_add_line(sub_cue_add(i, i + 1), line.c_str()), 0);
  sub_state_begin_parse();
  const sub_arena_chunk *kept = g_sub.arena.spare;
  const size_t kept_total = g_sub.arena.spare_total;
  ASSERT_NE(kept, nullptr);

  sub_state other = sub_state_empty();
  {
    sub_state_scope scope(&other);
    for (int i = 0; i < 100; i++) ASSERT_EQ(sub_cue_add_line(sub_cue_add(i, i + 1), line.c_str()), 0);
    EXPECT_NE(other.arena.head, kept);
    sub_cues_discard();
    EXPECT_NE(other.arena.spare, nullptr);
  }
  EXPECT_EQ(g_sub.arena.spare, kept);
  EXPECT_EQ(g_sub.arena.spare_total, kept_total);
  sub_state_drop_spares(other);
  EXPECT_EQ(other.arena.spare, nullptr);
  EXPECT_EQ(other.arena.spare_total, 0u);
  sub_state_release(other);
}

TEST_F(State, ResetEmptiesEverything) {
  sub_cue_add_line(sub_cue_add(0, 1), "x");
  sub_warn("w");
  sub_set_error("e");
  g_sub.detected_format = 3;
  sub_state_reset();
  EXPECT_EQ(g_sub.cues, nullptr);
  EXPECT_EQ(g_sub.cue_count, 0);
  EXPECT_EQ(g_sub.cue_cap, 0);
  EXPECT_EQ(g_sub.warning_count, 0);
  EXPECT_STREQ(g_sub.error, "");
  EXPECT_EQ(g_sub.detected_format, -1);
  EXPECT_EQ(g_sub.text, nullptr);
  EXPECT_EQ(g_sub.result_json, nullptr);
}

// Lines added from the state's own text, in order, and whether each is to
// stay there as a view (else it is copied). Whatever the store decides, every
// line reads back as its bytes once the views are ended.
struct view_case {
  const char *name;
  std::vector<std::pair<size_t, size_t>> lines;  // offset and length in kViewText
  std::vector<bool> kept;
};

constexpr char kViewText[] = "alpha beta\ngamma\r\ndelta";  // 23 bytes

const view_case kViewCases[] = {
    {"each_after_the_last", {{0, 5}, {6, 4}, {11, 5}, {18, 5}}, {true, true, true, true}},
    {"the_same_view_again", {{6, 4}, {6, 4}, {11, 5}}, {true, true, true}},
    {"beginning_on_the_end_byte_of_the_last", {{0, 5}, {5, 5}}, {true, false}},
    {"beginning_inside_the_last", {{0, 10}, {6, 4}}, {true, false}},
    {"a_prefix_of_the_last", {{6, 4}, {6, 2}}, {true, false}},
    {"before_the_last", {{11, 5}, {0, 5}, {18, 5}}, {true, false, true}},
    {"at_the_very_end", {{18, 5}}, {true}},
    {"running_past_the_end", {{18, 6}}, {false}},
    {"empty", {{3, 0}, {3, 2}}, {false, true}},
};

TEST_F(State, LinesOfTheTextStayInPlaceWhereTheirNulCutsNoOther) {
  for (const view_case &c : kViewCases) {
    sub_state_reset();
    const std::string source(kViewText, sizeof kViewText - 1);
    char *text = own_text(source);
    const int cue = sub_cue_add(0, 1);
    for (const auto &[offset, len] : c.lines) ASSERT_EQ(sub_cue_add_line_n(cue, text + offset, len), 0) << c.name;
    EXPECT_EQ(std::string(text, source.size()), source) << c.name << ": nothing written before the parse ends";
    sub_cues_terminate_views();
    const sub_strlist &lines = g_sub.cues[cue].lines;
    ASSERT_EQ(lines.count, static_cast<int>(c.lines.size())) << c.name;
    for (size_t i = 0; i < c.lines.size(); i++) {
      const auto &[offset, len] = c.lines[i];
      // Bytes beyond the text are its zero padding.
      const std::string expected = (source + std::string(SUB_TEXT_PADDING, '\0')).substr(offset, len);
      const sub_line &line = lines.items[i];
      EXPECT_EQ(line.text == text + offset, c.kept[i]) << c.name << ", line " << i;
      EXPECT_EQ(std::string(line.text, line.len), expected) << c.name << ", line " << i;
      EXPECT_STREQ(line.text, expected.c_str()) << c.name << ", line " << i;
    }
  }
}

TEST_F(State, ViewEndsWithItsNulOnlyWhenTheParseEnds) {
  char *text = own_text("one\ntwo\nthree");
  const int cue = sub_cue_add(0, 1);
  ASSERT_EQ(sub_cue_add_line_n(cue, text + 4, 3), 0);
  EXPECT_EQ(g_sub.cues[cue].lines.items[0].text, text + 4);
  EXPECT_EQ(text[7], '\n');
  sub_cues_terminate_views();
  EXPECT_EQ(text[7], '\0');
  EXPECT_STREQ(g_sub.cues[cue].lines.items[0].text, "two");
  EXPECT_STREQ(text + 8, "three");
}

// A parser that reads forward has each view ended as it stores it, while the
// bytes are in cache; what it copies, what it stores outside a scope and
// the views of a later parser are ended as before.
TEST_F(State, ViewsOfAForwardReaderEndAsTheyAreStored) {
  const std::string source = "one \ntwo\nthree\nlast";
  char *text = own_text(source);
  const int cue = sub_cue_add(0, 1);
  {
    sub_views_end_as_stored outer;
    ASSERT_EQ(sub_cue_add_line_n(cue, text, 3), 0);
    EXPECT_EQ(text[3], '\0') << "ended on the trailing space at once";
    {
      sub_views_end_as_stored inner;
      ASSERT_EQ(sub_cue_add_line_n(cue, text + 5, 3), 0);
    }
    EXPECT_TRUE(g_sub.end_views_as_stored) << "the inner scope gives back what it found";
    ASSERT_EQ(sub_cue_add_line(cue, "copied"), 0);
    EXPECT_FALSE(g_sub.views_unended);
    sub_cues_terminate_views();
    EXPECT_EQ(text[14], '\n') << "nothing written by the pass while every view is ended";
  }
  EXPECT_FALSE(g_sub.end_views_as_stored);
  ASSERT_EQ(sub_cue_add_line_n(cue, text + 9, 5), 0);
  ASSERT_EQ(sub_cue_add_line_n(cue, text + 15, 4), 0);
  EXPECT_EQ(text[14], '\n') << "a view stored outside the scope waits for the parse to end";
  EXPECT_TRUE(g_sub.views_unended);
  sub_cues_terminate_views();
  const sub_strlist &lines = g_sub.cues[cue].lines;
  const char *expected[] = {"one", "two", "copied", "three", "last"};
  ASSERT_EQ(lines.count, 5);
  for (int i = 0; i < lines.count; i++) {
    EXPECT_EQ(std::string(lines.items[i].text, lines.items[i].len), expected[i]) << "line " << i;
    EXPECT_STREQ(lines.items[i].text, expected[i]) << "line " << i;
  }
  EXPECT_EQ(lines.items[4].text, text + 15) << "the last view ends on the padding";
}

// A parser that fails leaves the text as it found it for the next one, which
// may keep views again from the start.
TEST_F(State, DiscardedViewsAreForgottenAndNeverEnded) {
  const std::string source = "first line\nsecond line\n";
  char *text = own_text(source);
  ASSERT_EQ(sub_cue_add_line_n(sub_cue_add(0, 1), text + 11, 11), 0);
  sub_cues_discard();
  sub_cues_terminate_views();
  EXPECT_EQ(std::string(text, source.size()), source);
  const int cue = sub_cue_add(0, 1);
  ASSERT_EQ(sub_cue_add_line_n(cue, text, 5), 0);
  EXPECT_EQ(g_sub.cues[cue].lines.items[0].text, text) << "kept in place: the discarded view is gone";
  sub_cues_terminate_views();
  EXPECT_EQ(std::string(text, source.size()), std::string("first\0line\nsecond line\n", source.size()));
}

// Cue lines kept in the text are the state's memory too: a host that passes
// one back as the input of the next parse gets it copied first.
TEST_F(State, HoldsTheTextWhereItsLinesStand) {
  char *text = own_text("kept text");
  ASSERT_EQ(sub_cue_add_line_n(sub_cue_add(0, 1), text + 5, 4), 0);
  sub_cues_terminate_views();
  const char *line = g_sub.cues[0].lines.items[0].text;
  EXPECT_TRUE(sub_state_holds(line, strlen(line) + 1));
  EXPECT_TRUE(sub_state_holds(text, 1));
  const std::string elsewhere = "kept text";
  EXPECT_FALSE(sub_state_holds(elsewhere.data(), elsewhere.size()));
}

// The current state without a scope is g_sub, found without thread-local
// storage while no thread has another state; once one has, each thread
// still works on its own: the one in the scope on its state (and on g_sub
// again inside a nested scope of it), every other on g_sub.
TEST_F(State, EachThreadWorksOnItsOwnCurrentState) {
  EXPECT_EQ(&sub_cur(), &g_sub);
  sub_state other = sub_state_empty();
  std::latch opened(1), checked(1);
  const sub_state *inside = nullptr, *nested = nullptr, *after = nullptr;
  std::thread parser([&] {
    {
      sub_state_scope scope(&other);
      inside = &sub_cur();
      {
        sub_state_scope back(&g_sub);
        nested = &sub_cur();
      }
      opened.count_down();
      checked.wait();
    }
    after = &sub_cur();
  });
  opened.wait();
  EXPECT_EQ(g_sub_other_scopes.load(), 1);
  EXPECT_EQ(&sub_cur(), &g_sub) << "another thread's scope changes nothing here";
  sub_cue_add(1, 2);
  checked.count_down();
  parser.join();
  EXPECT_EQ(inside, &other);
  EXPECT_EQ(nested, &g_sub);
  EXPECT_EQ(after, &g_sub);
  EXPECT_EQ(g_sub_other_scopes.load(), 0);
  EXPECT_EQ(g_sub.cue_count, 1);
  EXPECT_EQ(other.cue_count, 0);
  {
    sub_state_scope scope(&other);
    EXPECT_EQ(&sub_cur(), &other);
  }
  EXPECT_EQ(&sub_cur(), &g_sub);
  sub_state_release(other);
}

}  // namespace
