// sub_strtod reads plain decimals itself; its results must be the C
// library's to the bit, and its end pointer the same.
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <cstring>
#include <random>
#include <string>

#include "sub_util/numbers.h"

namespace {

void expect_same_as_libc(const std::string &s) {
  static locale_t c_loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char *libc_end = nullptr, *our_end = nullptr;
  double want = strtod_l(s.c_str(), &libc_end, c_loc);
  double got = sub_strtod(s.c_str(), &our_end);
  ASSERT_EQ(std::memcmp(&want, &got, sizeof want), 0) << s << ": " << want << " vs " << got;
  ASSERT_EQ(our_end - s.c_str(), libc_end - s.c_str()) << s;
}

TEST(PlainDecimal, FixedCases) {
  for (const char *s : {"23.45",
                        "-0.5",
                        "+7",
                        "5.",
                        ".5",
                        "-.25",
                        "-0",
                        "0",
                        "1.001",
                        "2.01",
                        "12.82600",
                        "0x1A",
                        "1e3",
                        "1.5E-2",
                        "inf",
                        "-nan",
                        "1e309",
                        " 3.5",
                        ".",
                        "-",
                        "",
                        "9007199254740992",
                        "9007199254740993",
                        "12345678901234567890",
                        "0.1234567890123456789012",
                        "0.00000000000000000000001",
                        "0000000000000000000001.5",
                        "3,5",
                        "4.5:30",
                        "25]"})
    expect_same_as_libc(s);
}

TEST(PlainDecimal, RandomDecimalsMatchLibc) {
  std::mt19937_64 rng(7);
  const char alphabet[] = "0123456789";
  for (int i = 0; i < 200000; i++) {
    std::string s;
    if (rng() % 4 == 0) s += (rng() % 2) ? '-' : '+';
    int int_digits = static_cast<int>(rng() % 12);
    for (int k = 0; k < int_digits; k++) s += alphabet[rng() % 10];
    if (rng() % 3) {
      s += '.';
      int frac_digits = static_cast<int>(rng() % 20);
      for (int k = 0; k < frac_digits; k++) s += alphabet[rng() % 10];
    }
    if (rng() % 8 == 0) s += ",1";
    expect_same_as_libc(s);
  }
}

// The bounded reading, at every cut of each string: what it reads is what
// sub_strtod reads from the same bytes terminated, to the bit and the byte.
void expect_bounded_as_terminated(const std::string &s) {
  for (size_t n = 0; n <= s.size(); n++) {
    std::string terminated = s.substr(0, n);
    char *end = nullptr;
    double want = sub_strtod(terminated.c_str(), &end);
    double got = -1.0;
    size_t read = sub_read_plain_decimal(s.data(), n, &got);
    if (read == 0) {
      ASSERT_EQ(got, -1.0) << s << " cut at " << n << ": left unchanged";
      continue;
    }
    ASSERT_EQ(read, static_cast<size_t>(end - terminated.c_str())) << s << " cut at " << n;
    ASSERT_EQ(std::memcmp(&want, &got, sizeof want), 0) << s << " cut at " << n;
  }
}

TEST(PlainDecimal, BoundedReadingAtEveryCut) {
  for (const char *s : {"23.45,",
                        "-0.5",
                        "+7]",
                        "5.",
                        ".5",
                        "-0",
                        "1.001",
                        "9007199254740992",
                        "9007199254740993",
                        "1234567890123456789",
                        "12345678901234567890",
                        "0.1234567890123456789012",
                        "0.12345678901234567890123",
                        "1e3",
                        "1.5E-2",
                        "0x1A",
                        " 3.5",
                        "inf",
                        "nan",
                        "25p"})
    expect_bounded_as_terminated(s);
  std::mt19937_64 rng(11);
  for (int i = 0; i < 20000; i++) {
    std::string s;
    for (int k = static_cast<int>(rng() % 24); k > 0; k--) s += "0123456789012345.-+,eEx "[rng() % 24];
    expect_bounded_as_terminated(s);
  }
  // The plain forms are read, not left to strtod.
  double v;
  EXPECT_EQ(sub_read_plain_decimal("25,1", 4, &v), 2u);
  EXPECT_EQ(sub_read_plain_decimal("-12.5", 5, &v), 5u);
  EXPECT_EQ(v, -12.5);
  EXPECT_EQ(sub_read_plain_decimal("12.5", 3, &v), 3u);
  EXPECT_EQ(v, 12.0);
}

}  // namespace

// The digits that begin 8 bytes, against a byte loop: every count of
// leading digits, ended by every byte that is no digit (the ASCII neighbours
// '/' and ':', and bytes whose low bits are a digit's, such as 0xB5), with
// digits or anything after the first other byte.
TEST(EightDigits, CountAndValueOfTheLeadingDigits) {
  auto expect_digits = [](const char(&bytes)[8]) {
    size_t n = 0;
    uint64_t want = 0;
    while (n < 8 && bytes[n] >= '0' && bytes[n] <= '9') want = want * 10 + static_cast<uint64_t>(bytes[n++] - '0');
    uint64_t got = 1;
    ASSERT_EQ(sub_read_eight_digits(bytes, &got), n) << std::string(bytes, 8);
    ASSERT_EQ(got, want) << std::string(bytes, 8);
  };
  std::mt19937 rng(8);
  for (size_t digits = 0; digits <= 8; digits++) {
    for (int stop = 0; stop < 256; stop++) {
      if (stop >= '0' && stop <= '9') continue;
      for (const char *tail : {"99999999", "\xFF\x00/:a\x80 9"}) {
        char bytes[8];
        for (size_t i = 0; i < 8; i++) bytes[i] = i < digits ? static_cast<char>('0' + rng() % 10) : tail[i];
        if (digits < 8) bytes[digits] = static_cast<char>(stop);
        expect_digits(bytes);
      }
    }
  }
  expect_digits({'0', '0', '0', '0', '0', '0', '0', '1'});
  expect_digits({'9', '9', '9', '9', '9', '9', '9', '9'});
}
