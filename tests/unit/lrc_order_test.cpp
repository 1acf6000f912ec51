// lrc_order against the exchange sort whose result it reproduces, and the
// parse's two widths of lyric offsets.
#include <gtest/gtest.h>
#include <sub.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "sub_parsers_rich/lrc.h"
#include "sub_util/state.h"

namespace {

// (time, collection index) in the order the literal exchange sort leaves.
std::vector<std::pair<int32_t, uint32_t>> exchange_sort(const std::vector<int32_t> &times) {
  std::vector<std::pair<int32_t, uint32_t>> a;
  for (uint32_t i = 0; i < times.size(); i++) a.emplace_back(times[i], i);
  for (size_t i = 0; i + 1 < a.size(); i++)
    for (size_t j = i + 1; j < a.size(); j++)
      if (a[j].first < a[i].first) std::swap(a[i], a[j]);
  return a;
}

// Every time in place, and the same entry at the head of each run.
void expect_same_heads(const std::vector<int32_t> &times) {
  std::vector<uint64_t> keys;
  for (uint32_t i = 0; i < times.size(); i++) keys.push_back(lrc_key(times[i], i));
  ASSERT_EQ(lrc_order(keys.data(), keys.size()), 0);
  auto want = exchange_sort(times);
  for (size_t i = 0; i < want.size(); i++) {
    ASSERT_EQ(lrc_key_time(keys[i]), want[i].first) << "position " << i;
    if (i == 0 || want[i - 1].first != want[i].first) {
      ASSERT_EQ(lrc_key_index(keys[i]), want[i].second) << "head of run at position " << i;
    }
  }
}

TEST(LrcOrder, KnownOrders) {
  expect_same_heads({5000, 5000, 3000});  // B before A
  expect_same_heads({1000, 1000, 2000});
  expect_same_heads({7, 7, 7, 7});
  expect_same_heads({3, 1, 2});
  expect_same_heads({INT32_MIN, INT32_MAX, -1, 0, INT32_MIN, INT32_MAX});
  expect_same_heads({});
}

TEST(LrcOrder, RandomInputsWithManyTiesMatchExchangeSort) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 20000; round++) {
    size_t n = 1 + rng() % 48;
    int32_t distinct = 1 + static_cast<int32_t>(rng() % 8);
    std::vector<int32_t> times(n);
    for (auto &t : times) t = static_cast<int32_t>(rng() % static_cast<uint32_t>(distinct)) * 1000 - 2000;
    expect_same_heads(times);
    if (HasFatalFailure()) return;
  }
}

TEST(LrcOrder, LongRandomInputsMatchExchangeSort) {
  std::mt19937 rng(99);
  for (int round = 0; round < 200; round++) {
    size_t n = 200 + rng() % 400;
    std::vector<int32_t> times(n);
    for (auto &t : times) t = static_cast<int32_t>(rng() % 20);
    expect_same_heads(times);
    if (HasFatalFailure()) return;
  }
}

TEST(LrcOrder, InputsLargeEnoughForRadixPassesMatchExchangeSort) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 6; round++) {
    // A pool of times over the whole int32 range (every radix digit varies)
    // or a narrow one (passes skipped), drawn with many repeats.
    std::vector<int32_t> pool(round % 2 ? 40 : 3000);
    for (auto &t : pool) t = round % 2 ? static_cast<int32_t>(rng() % 5000) : static_cast<int32_t>(rng());
    std::vector<int32_t> times(1500 + rng() % 2500);
    for (auto &t : times) t = pool[rng() % pool.size()];
    expect_same_heads(times);
    if (HasFatalFailure()) return;
  }
}

// Lines in time order, some with a second tag far ahead: two ascending runs
// interleaved (merged), times shared across and within the runs, and a third
// run that leaves them to the radix passes.
TEST(LrcOrder, InterleavedAscendingRunsMatchExchangeSort) {
  std::mt19937 rng(8);
  for (int round = 0; round < 8; round++) {
    std::vector<int32_t> times;
    int32_t t = -50000;
    while (times.size() < 1100 + rng() % 900) {
      times.push_back(t);
      if (rng() % 4 == 0) times.push_back(t + 60000);
      if (round >= 6 && rng() % 9 == 0) times.push_back(t + 30000 + static_cast<int32_t>(rng() % 10000));
      t += static_cast<int32_t>(rng() % (round % 2 ? 40 : 3000));
    }
    expect_same_heads(times);
    if (HasFatalFailure()) return;
  }
}

// Two interleaved ascending runs, with ties in each and across them, broken
// only by the last keys, which share times with both: the runs already split
// go back before the counting passes with their ties in collection order.
TEST(LrcOrder, TwoRunsBrokenAtTheEndMatchExchangeSort) {
  for (size_t breaking : {1, 3}) {
    std::vector<int32_t> times;
    for (int32_t i = 0; i < 2400; i++) {
      times.push_back(i / 2);
      if (i % 4 == 0) times.push_back(900 + i / 8);
    }
    for (size_t b = 0; b < breaking; b++) times.insert(times.end(), {7, 950, 7});
    expect_same_heads(times);
    if (HasFatalFailure()) return;
  }
}

// Thousands of entries, so that the counts span many groups of indices:
// ties that touch a few places of the collection between two runs (a second
// tag meeting a later line's time, a line given twice in a row as lyrics
// with their translation do), and ties that touch every place at once.
TEST(LrcOrder, ThousandsOfEntriesTiedInFewOrManyPlacesMatchExchangeSort) {
  std::mt19937 rng(4096);
  std::vector<int32_t> second_tags, given_twice, everywhere, both;
  for (int32_t t = 0; second_tags.size() < 6000; t += 1500 + static_cast<int32_t>(rng() % 3000) / 500 * 500) {
    second_tags.push_back(t);
    if (rng() % 6 == 0) second_tags.push_back(t + 600000);
  }
  for (int32_t t = 0; given_twice.size() < 6000; t += 10) given_twice.insert(given_twice.end(), {t, t});
  for (int i = 0; i < 6000; i++) everywhere.push_back(static_cast<int32_t>(rng() % 30));
  for (int i = 0; i < 6000; i++) both.push_back(i % 1000 == 999 ? 5 : 10 * i + static_cast<int32_t>(rng() % 2));
  for (const auto *times : {&second_tags, &given_twice, &everywhere, &both}) {
    expect_same_heads(*times);
    if (HasFatalFailure()) return;
  }
}

}  // namespace

namespace {

// What the parse left in the state: every cue's times and lines.
std::vector<std::string> lrc_cues() {
  std::vector<std::string> out;
  for (int i = 0; i < g_sub.cue_count; i++) {
    std::string cue = std::to_string(sub_cue_start_ms(i)) + "-" + std::to_string(sub_cue_end_ms(i));
    for (int j = 0; j < sub_cue_line_count(i); j++) cue += std::string("|") + sub_cue_line(i, j);
    out.push_back(cue);
  }
  return out;
}

// The offsets kept for texts of 4 GiB and more find the same lyrics.
TEST(LrcParse, WideOffsetsReadAsNarrow) {
  std::string shuffled;
  for (int i = 0; i < 3000; i++) {
    shuffled.append("[").append(std::to_string(i * 7 % 40)).append(":0").append(std::to_string(i % 10));
    shuffled.append(".5][00:0").append(std::to_string(i % 3)).append("]line ").append(std::to_string(i)).append("\n");
  }
  for (const std::string &text :
       {std::string("[ti:x]\n[offset:-250]\n[00:12.34][01:02.50] Hello \n\n[00:05]first\r\n[00:12.34]again"),
        std::string("[00:01]a\n[00:01]b\n[00:00.5]c\n[offset:+1000]\n"), shuffled}) {
    sub_state_reset();
    ASSERT_EQ(sub_parse_lrc(text.data(), text.size()), SUB_OK);
    std::vector<std::string> narrow = lrc_cues();
    sub_state_reset();
    ASSERT_EQ(lrc_parse_with_wide_offsets(text.data(), text.size()), SUB_OK);
    EXPECT_EQ(lrc_cues(), narrow);
    EXPECT_GE(narrow.size(), 2u);
    sub_state_reset();
  }
}

}  // namespace
