// lrc_order against the exchange sort whose result it reproduces.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "sub_parsers_rich/lrc.h"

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

}  // namespace
