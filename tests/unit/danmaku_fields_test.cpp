// The danmaku attribute fields: the one-pass reading of plain numbers
// against the general reading (split, then the C library's rules), in the
// field orders of both formats.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "danmaku_field_cases.h"
#include "sub_parsers_rich/danmaku.h"

namespace {

constexpr sub_danmaku_field kAcfun[] = {sub_danmaku_field::time, sub_danmaku_field::colour, sub_danmaku_field::mode,
                                        sub_danmaku_field::size};
constexpr sub_danmaku_field kBilibili[] = {sub_danmaku_field::time, sub_danmaku_field::mode, sub_danmaku_field::size,
                                           sub_danmaku_field::colour};

bool same(const sub_danmaku &a, const sub_danmaku &b) {
  return a.start_ms == b.start_ms && a.mode == b.mode && a.color == b.color &&
         memcmp(&a.fontsize, &b.fontsize, sizeof(float)) == 0;
}

// Returns whether the one-pass reading took the string.
bool expect_same_fields(const std::string &s, const sub_danmaku_field *order) {
  sub_danmaku plain{}, general{};
  int read = sub_danmaku_read_plain(s, order, 4, &plain);
  std::string copy = s;
  int fields = sub_danmaku_read_fields(copy.data(), order, 4, &general);
  if (read < 0) return false;
  EXPECT_EQ(read, fields) << s;
  EXPECT_TRUE(same(plain, general)) << s << ": start " << plain.start_ms << "/" << general.start_ms << ", mode "
                                    << plain.mode << "/" << general.mode << ", colour " << plain.color << "/"
                                    << general.color << ", size " << plain.fontsize << "/" << general.fontsize;
  return true;
}

TEST(DanmakuFields, OnePassAsTheGeneralReading) {
  for (const auto *order : {kAcfun, kBilibili})
    for (const char *s : kDanmakuFieldCases) expect_same_fields(s, order);
  // The usual strings are taken by the one pass.
  EXPECT_TRUE(expect_same_fields(kDanmakuFieldCases[0], kAcfun));
  EXPECT_TRUE(expect_same_fields(kDanmakuFieldCases[1], kBilibili));
  EXPECT_TRUE(expect_same_fields("3,255,5,", kAcfun));
  EXPECT_FALSE(expect_same_fields("3,,255", kAcfun));
}

// Times read straight to milliseconds must be what the decimal reading and
// its rounding to milliseconds give: whole milliseconds around every power
// of two and around 1000/512 of it (where the rounding may come out one
// below), written with every count of decimals, with and without a rest
// beyond the milliseconds, signed, in both field orders.
TEST(DanmakuFields, TimesAtEveryBinadeEdgeAsTheGeneralReading) {
  std::vector<uint64_t> times = {0, 1, 2, 3, 999, 1000, 1001, 2147483646, 2147483647, 2147483648};
  for (int binade = 0; binade <= 31; binade++) {
    uint64_t power = uint64_t{1} << binade, edge = (1000 * power + 511) / 512;
    for (uint64_t k = power > 60 ? power - 60 : 0; k <= power + 60; k++) times.push_back(k);
    for (uint64_t k = edge > 60 ? edge - 60 : 0; k <= edge + 60; k++) times.push_back(k);
  }
  for (uint64_t ms : times) {
    std::string seconds = std::to_string(ms / 1000), thousandths = std::to_string(ms % 1000 + 1000).substr(1);
    std::vector<std::string> spellings = {seconds + "." + thousandths};
    for (int more = 1; more <= 7; more++) {
      spellings.push_back(seconds + "." + thousandths + std::string(more, '0'));
      spellings.push_back(seconds + "." + thousandths + std::string(more - 1, '0') + "7");
      spellings.push_back(seconds + "." + thousandths + std::string(more, '9'));
    }
    std::string trimmed = thousandths;
    while (!trimmed.empty() && trimmed.back() == '0') {
      trimmed.pop_back();
      spellings.push_back(seconds + (trimmed.empty() ? "" : "." + trimmed));
    }
    for (const std::string &time : spellings)
      for (const char *sign : {"", "-", "+"})
        for (const auto *order : {kAcfun, kBilibili}) expect_same_fields(sign + time + ",1,1,25", order);
  }
}

// Digits are read eight bytes at a time where eight remain, else one at a
// time: every field as a run of 1 to 20 digits ended by each kind of byte,
// then 0 to 9 bytes more, and times of 1 to 11 digits with 0 to 10 decimals.
TEST(DanmakuFields, DigitRunsOfEveryLengthAtEveryDistanceFromTheEnd) {
  const std::string digits = "98765432109876543210";
  auto with_every_tail = [](const std::string &s) {
    for (const char *after : {"", ",", ".5", "x", "/", ":", "\xff", "\x80", " "})
      for (size_t rest = 0; rest <= 9; rest++)
        for (const auto *order : {kAcfun, kBilibili})
          expect_same_fields(s + after + std::string(rest, rest % 2 ? '5' : ','), order);
  };
  for (int field = 0; field < 4; field++)
    for (size_t n = 1; n <= digits.size(); n++) {
      std::string s;
      for (int f = 0; f < field; f++) s += "1,";
      with_every_tail(s + digits.substr(0, n));
    }
  for (size_t n = 1; n <= 11; n++)
    for (size_t decimals = 0; decimals <= 10; decimals++)
      with_every_tail(digits.substr(0, n) + "." + digits.substr(n, decimals));
  // The usual lengths are taken by the one pass.
  EXPECT_TRUE(expect_same_fields("1234.5678,16777215,1,25", kAcfun));
  EXPECT_TRUE(expect_same_fields("12345678.87654321,12345678,12345678,12345678", kAcfun));
}

TEST(DanmakuFields, RandomStringsAsTheGeneralReading) {
  std::mt19937_64 rng(3);
  const char *pieces[] = {"0", "1", "25", "255", "16777215", "12.5", ".",         "-",          "+",
                          ",", ",", ",",  "e",   "x",        " ",    "999999999", "9999999999", "12345678901234567890"};
  int taken = 0;
  for (int i = 0; i < 50000; i++) {
    std::string s;
    for (int k = static_cast<int>(rng() % 10); k > 0; k--) s += pieces[rng() % std::size(pieces)];
    taken += expect_same_fields(s, i % 2 ? kAcfun : kBilibili);
  }
  EXPECT_GT(taken, 5000);
}

}  // namespace
