// The danmaku attribute fields: the one-pass reading of plain numbers
// against the general reading (split, then the C library's rules), in the
// field orders of both formats.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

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
