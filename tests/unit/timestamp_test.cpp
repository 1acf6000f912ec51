// Clock-time readers.
#include "sub_util/timestamp.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct time_case {
  const char *text;
  int ms;
};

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

const time_case kStrict[] = {
    {"00:01:02,345", 62345}, {"00:01:02.34", 62340}, {"00:00:01", -1},
    {"01:02", -1},           {"01:02.5", 62500},     {"00:00:01,", 1000},
};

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
    EXPECT_EQ(sub_parse_hms_ms(c.text, 7), c.ms) << c.text;
  }
}

TEST(SsaTime, Table) {
  for (const time_case &c : kSsa) EXPECT_EQ(sub_parse_ssa_time(c.text), c.ms) << c.text;
}

// A view ends the text where it ends, also in the middle of the digits.
TEST(HmsView, EndOfTheViewEndsTheTime) {
  struct view_case {
    const char *text;
    size_t len;
    int ms;
  };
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
  std::string hours(5000, '0');
  EXPECT_EQ(sub_parse_hms_ms((hours + "1:00:00").c_str(), 0), 3600000);
  EXPECT_EQ(sub_parse_ssa_time((hours + "1:00:00.00").c_str()), 3600000);
  EXPECT_EQ(sub_parse_hms_ms(("1" + hours + ":00").c_str(), 0), -1);
}

}  // namespace
