// Clock-time readers.
#include "sub_util/timestamp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "byte_variants.h"

namespace {

// One reading to check: the text and the milliseconds expected, where -1 means the reader must
// refuse it. The three tables share this form.
struct time_case {
  const char *text;
  int ms;
};

// Read in mode 0, where the fraction may be missing and bytes before the first digit are skipped.
// "5 12:00" is refused because its first digit run ends at a blank, which leaves one field, while
// "1:2:3:4" stops after the third field and gives 3723000.
const time_case kLenient[] = {
    {"00:01:02,345", 62345},
    {"01:02", 62000},
    {"01:02.5", 62500},
    {"1:02:03", 3723000},
    {"00:00:01.1", 1100},
    {"00:00:01.12", 1120},
    {"00:00:01.1234", 1123},
    {"00:00:01,", 1000},
    {"x 12:34", 754000},
    {"-00:00:01,000", 1000},
    {"5 12:00", -1},
    {"1:2:3:4", 3723000},
    {"12", -1},
    {"596:31:23,647", INT32_MAX},
    {"596:31:23,648", -1},
    {"99:59:59,999", 359999999},
    {"00:00:01,0009", 1000},
    {"00:00:01.00", 1000},
    {"00:00:01,5 --> x", 1500},
    {"12:34:56.789x", 45296789},
    {"000:00:01,000", 1000},
    {"0:00:01,000", 1000},
    {"ab00:00:01,000", 1000},
    {"000000000001:00", 60000},
    {"", -1},
    {"12:", -1},
    {"12:x", -1},
    {"1:02:", -1},
    {"99999999999999999999:00", -1},
    {"0:99999999999999999999", -1},
    {"00:00:00000000000000000000001,5", 1500},
    {"35791:23:00", -1},
    {"00:00:01.12,00:00:03.45", 1120},
    {"01:02:03,45 --> x", 3723450},
    {"01:02:03.4", 3723400},
    {"01:02:03.4x", 3723400},
};

// Here a '.' or ',' must follow the last field, though digits after it may be missing: "00:00:01,"
// gives 1000 but "00:00:01" gives -1.
const time_case kStrict[] = {
    {"00:01:02,345", 62345}, {"00:01:02.34", 62340}, {"00:00:01", -1},
    {"01:02", -1},           {"01:02.5", 62500},     {"00:00:01,", 1000},
};

// This form needs three fields and lets only blanks and tabs stand before them. A ':' may also
// start the fraction, so "1:02:03:04:05" reads 04 as 40 ms and stops there, giving 3723040.
const time_case kSsa[] = {
    {"0:00:01.00", 1000},
    {"0:00:01.5", 1500},
    {"0:00:01.50", 1500},
    {"0:00:01.500", 1500},
    {"0:00:01,25", 1250},
    {" \t1:02:03.04", 3723040},
    {"1:2:3", 3723000},
    {"0:00:01.", 1000},
    {"0:00:01.12345", 1123},
    {"00:01.00", -1},
    {"x0:00:01.00", -1},
    {"-0:00:01.00", -1},
    {"596:31:23.64", 2147483640},
    {"597:00:00.00", -1},
    {"1:2:", -1},
    {"99999999999999999999:0:0", -1},
    // A ':' before the hundredths, as some writers put it.
    {"0:00:04:56", 4560},
    {"0:00:04:5", 4500},
    {"0:00:04:", 4000},
    {"1:02:03:04:05", 3723040},
};

TEST(HmsLenient, Table) {
  for (const time_case &c : kLenient) EXPECT_EQ(sub_parse_hms_ms(c.text, 0), c.ms) << c.text;
}

TEST(HmsStrict, Table) {
  for (const time_case &c : kStrict) {
    EXPECT_EQ(sub_parse_subviewer_time(c.text), c.ms) << c.text;
    // Any mode but 0 asks for the separator, so 7 must give the same results as the SubViewer
    // reader.
    EXPECT_EQ(sub_parse_hms_ms(c.text, 7), c.ms) << c.text;
  }
}

TEST(SsaTime, Table) {
  for (const time_case &c : kSsa) EXPECT_EQ(sub_parse_ssa_time(c.text), c.ms) << c.text;
}

// The general clock rule written out plainly, to check the fixed-position
// reading of "hh:mm:ss,mmm" and "hh:mm:ss.cc" against it byte by byte.
int hms_reference(std::string_view s, int mode) {
  size_t i = 0;
  // The bounds check comes first, so asking about a position at or past the end is simply "no
  // digit".
  auto digit = [&](size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
  while (i < s.size() && s[i] != '\0' && !digit(i)) i++;
  if (!digit(i)) return -1;
  // 64 bits let a total past INT32_MAX be compared before it is narrowed. Digit runs must stay
  // short enough to fit; the very long ones are tested with fixed results in ManyDigitsAreExact.
  long long fields[3] = {0, 0, 0};
  int n = 0;
  for (;;) {
    for (; digit(i); i++) fields[n] = fields[n] * 10 + (s[i] - '0');
    n++;
    // The count is tested before the ':' so that a fourth field is left unread instead of refused.
    if (n == 3 || i >= s.size() || s[i] != ':') break;
    // A ':' promises another field, so "12:" and "1:02:" fail here.
    if (!digit(i + 1)) return -1;
    i++;
  }
  if (n == 1) return -1;
  long long frac = 0;
  if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
    int digits = 0;
    // Digits past the third are stepped over without rounding: ".1234" gives 123.
    for (i++; digit(i); i++)
      if (digits < 3) frac = frac * 10 + (s[i] - '0'), digits++;
    // Scales a short fraction to milliseconds: ".5" has one digit, so 5 becomes 50 and then 500.
    for (; digits > 0 && digits < 3; digits++) frac *= 10;
  } else if (mode != 0) {
    return -1;
  }
  // With only two fields the first is minutes, not hours: "01:02.5" is 60000 + 2000 + 500 = 62500.
  long long total = n == 3 ? fields[0] * 3600000 + fields[1] * 60000 + fields[2] * 1000 + frac
                           : fields[0] * 60000 + fields[1] * 1000 + frac;
  return total > INT32_MAX ? -1 : static_cast<int>(total);
}

TEST(HmsView, EveryByteReplacedAndEveryLengthReadsAsTheRule) {
  const std::string kTimes[] = {"12:34:56,789", "01:02:03.45", " 00:00:01.1234", "99:59:59,999 x", "x12:00:00.00"};
  for (int mode : {0, 1}) {
    for (const std::string &base : kTimes) {
      subtest::for_each_variant(base, [mode](std::string_view time) {
        EXPECT_EQ(sub_parse_hms_ms_view(time, mode), hms_reference(time, mode))
            << ::testing::PrintToString(std::string(time)) << " mode " << mode;
      });
    }
  }
}

// The ASS rule written out plainly, to check the fixed-position reading of
// "h:mm:ss.cc" against it byte by byte.
int ssa_reference(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) i++;
  auto digit = [&](size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
  long long fields[3] = {0, 0, 0};
  for (int f = 0; f < 3; f++) {
    if (!digit(i)) return -1;
    for (; digit(i); i++) fields[f] = fields[f] * 10 + (s[i] - '0');
    // The increment inside the test steps over the ':' that was just matched. The third field is
    // exempt, as what follows it is the optional fraction.
    if (f < 2 && (i >= s.size() || s[i++] != ':')) return -1;
  }
  long long frac = 0;
  if (i < s.size() && (s[i] == '.' || s[i] == ',' || s[i] == ':')) {
    int digits = 0;
    for (i++; digit(i); i++)
      if (digits < 3) frac = frac * 10 + (s[i] - '0'), digits++;
    for (; digits > 0 && digits < 3; digits++) frac *= 10;
  }
  long long total = fields[0] * 3600000 + fields[1] * 60000 + fields[2] * 1000 + frac;
  return total > INT32_MAX ? -1 : static_cast<int>(total);
}

TEST(SsaTime, EveryByteReplacedAndEveryLengthReadsAsTheRule) {
  const std::string kTimes[] = {"1:23:45.67",  " 9:59:59,99",  "0:00:00.00x",  "1:23:45.678",
                                "12:34:56.78", "123:45:06,78", "596:31:23.64", "597:00:00.00"};
  for (const std::string &base : kTimes) {
    subtest::for_each_variant(base, [](std::string_view time) {
      EXPECT_EQ(sub_parse_ssa_time_view(time), ssa_reference(time)) << ::testing::PrintToString(std::string(time));
    });
  }
}

// A view ends the text where it ends, also in the middle of the digits.
TEST(HmsView, EndOfTheViewEndsTheTime) {
  struct view_case {
    const char *text;
    size_t len;
    int ms;
  };
  // Cutting "00:00:01.123" at 11 bytes leaves ".12", hence 1120. At 9 only the '.' is left and at
  // 8 not even that, and mode 0 reads both as 1000.
  const view_case kCases[] = {
      {"00:00:01.123", 11, 1120}, {"00:00:01.1234", 12, 1123}, {"00:00:01.123", 10, 1100},
      {"00:00:01.123", 9, 1000},  {"00:00:01.123", 8, 1000},   {"00:00:01,50", 11, 1500},
  };
  for (const view_case &c : kCases)
    EXPECT_EQ(sub_parse_hms_ms_view(std::string_view(c.text, c.len), 0), c.ms) << c.text << " cut at " << c.len;
}

TEST(Hms, NullIsNoTime) {
  EXPECT_EQ(sub_parse_hms_ms(nullptr, 0), -1);
  EXPECT_EQ(sub_parse_ssa_time(nullptr), -1);
}

TEST(Hms, ManyDigitsAreExact) {
  // As leading zeros these digits must not change the value. After a "1" they make a number far
  // too large, which must be refused and not wrap round to a small time.
  std::string hours(5000, '0');
  EXPECT_EQ(sub_parse_hms_ms((hours + "1:00:00").c_str(), 0), 3600000);
  EXPECT_EQ(sub_parse_ssa_time((hours + "1:00:00.00").c_str()), 3600000);
  EXPECT_EQ(sub_parse_hms_ms(("1" + hours + ":00").c_str(), 0), -1);
}

// The fixed-position clock against the general reader: every minute and
// second field, hours of one to three digits up to and beyond the largest
// time, and fractions read from every byte of their word.
TEST(FixedClock, EveryFieldReadsAsTheGeneralReader) {
  const char *const kHours[] = {"0", "9", "00", "07", "99", "000", "100", "595", "596", "597", "999"};
  const char *const kFractions[] = {"000", "001", "090", "500", "999"};
  char buf[32];
  for (const char *hours : kHours) {
    for (int m = 0; m < 100; m++) {
      // The step runs from 1 to 7 with the minute, so minutes divisible by 7 try every second and
      // the others a sample, which keeps the number of combinations down.
      for (int s = 0; s < 100; s += (m % 7) + 1) {
        for (const char *fraction : kFractions) {
          int n = snprintf(buf, sizeof buf, "%s:%02d:%02d,%s", hours, m, s, fraction);
          int want = sub_parse_hms_ms_view(buf, 0), got = -1;
          size_t len = sub_read_fixed_hms_ms(std::string_view(buf, static_cast<size_t>(n)), &got);
          // Success must report the whole text as read, and a time past the limit must report
          // length 0.
          EXPECT_EQ(len, want < 0 ? 0u : static_cast<size_t>(n)) << buf;
          if (len) {
            EXPECT_EQ(got, want) << buf;
          }
        }
      }
    }
  }
  // Three digits fit in the eight loaded bytes only up to offset 5.
  for (int at = 0; at <= 5; at++) {
    for (int f = 0; f < 1000; f++) {
      snprintf(buf, sizeof buf, "::::::::");
      snprintf(buf + at, sizeof buf - static_cast<size_t>(at), "%03d", f);
      // snprintf ended its digits with a NUL at this place, so the ':' filler is put back.
      buf[at + 3] = ':';
      ASSERT_EQ(sub_three_digits_word(sub_load8_le(buf), at), f) << buf << " at " << at;
    }
  }
}

// The shape the fixed-position clock reads, written out plainly: one to
// three hour digits, ':', two digits, ':', two digits, '.' or ',', three
// digits; its length, or 0 when s does not begin with it or the time is too
// large.
size_t usual_clock_length(std::string_view s) {
  auto digits = [&](size_t at, size_t n) {
    if (s.size() < at + n) return false;
    for (size_t i = at; i < at + n; i++)
      if (s[i] < '0' || s[i] > '9') return false;
    return true;
  };
  size_t hours = 0;
  while (hours < s.size() && hours < 4 && s[hours] >= '0' && s[hours] <= '9') hours++;
  // Ten bytes must follow the hours, as in ":34:56,789", which keeps the fixed indexes into tail
  // within the view.
  if (hours == 0 || hours > 3 || s.size() < hours + 10) return 0;
  std::string_view tail = s.substr(hours);
  if (tail[0] != ':' || !digits(hours + 1, 2) || tail[3] != ':' || !digits(hours + 4, 2) ||
      (tail[6] != '.' && tail[6] != ',') || !digits(hours + 7, 3))
    return 0;
  // The shape alone is not enough: "596:31:23,648" has it but is one millisecond past INT32_MAX,
  // so the general reader decides.
  return sub_parse_hms_ms_view(s.substr(0, hours + 10), 0) < 0 ? 0 : hours + 10;
}

TEST(FixedClock, EveryByteReplacedAndEveryLengthReadsAsTheRule) {
  const std::string kClocks[] = {"12:34:56,789",   "1:02:03.456 x", "123:45:06,789",
                                 "99:59:59.999--", "596:31:23,647", "596:31:23,648"};
  for (const std::string &base : kClocks) {
    subtest::for_each_variant(base, [](std::string_view s) {
      // A value no reader returns, so the check below can tell that a refused clock left the
      // output untouched.
      int got = -7;
      size_t len = sub_read_fixed_hms_ms(s, &got);
      ASSERT_EQ(len, usual_clock_length(s)) << ::testing::PrintToString(std::string(s));
      if (len) {
        EXPECT_EQ(got, sub_parse_hms_ms_view(s, 0)) << ::testing::PrintToString(std::string(s));
      } else {
        EXPECT_EQ(got, -7);
      }
    });
  }
}

}  // namespace
