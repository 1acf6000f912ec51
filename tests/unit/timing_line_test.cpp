// The SubRip / WebVTT timing line, and the 8-byte shape check that reads its
// usual spelling at fixed positions.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "byte_variants.h"
#include "sub_parsers_text/timed_blocks.h"
#include "sub_util/timestamp.h"

namespace {

struct timing {
  bool found;
  int start;
  int end;
  bool operator==(const timing &) const = default;
};

std::ostream &operator<<(std::ostream &os, const timing &t) {
  return os << (t.found ? "" : "no timing ") << t.start << " --> " << t.end;
}

timing read_line(std::string_view line) {
  timing t{false, -7, -7};
  t.found = srt_try_tc_view(line, &t.start, &t.end);
  return t;
}

// The rule written out plainly: the first "-->", else the first "- >", else
// the first "->"; a time on each side, read by the general clock reader from
// at most 127 bytes before the arrow and 255 after it.
timing reference(std::string_view line) {
  timing t{false, -7, -7};
  for (std::string_view arrow : {std::string_view("-->"), std::string_view("- >"), std::string_view("->")}) {
    size_t pos = line.find(arrow);
    if (pos == std::string_view::npos) continue;
    int start = sub_parse_hms_ms_view(line.substr(0, pos).substr(0, 127), 0);
    int end = sub_parse_hms_ms_view(line.substr(pos + arrow.size()).substr(0, 255), 0);
    if (start >= 0 && end >= 0) t = {true, start, end};
    return t;
  }
  return t;
}

struct timing_case {
  const char *line;
  timing expected;
};

const timing_case kTimingCases[] = {
    {"00:00:01,000 --> 00:00:02,500", {true, 1000, 2500}},
    {"00:00:01.000 --> 00:00:02.500", {true, 1000, 2500}},
    {"01:02:03,004 --> 01:02:03.005 align:start", {true, 3723004, 3723005}},
    {"00:00:01,000 --> 00:00:02,5009", {true, 1000, 2500}},
    {"00:00:01,000 --> 00:00:02,50", {true, 1000, 2500}},
    {"00:00:01,000 --> 00:00:02,", {true, 1000, 2000}},
    {"00:00:01 --> 00:00:02", {true, 1000, 2000}},
    {"1:00:00,000 --> 1:00:00,001", {true, 3600000, 3600001}},
    {"100:00:00,000 --> 100:00:01,000", {true, 360000000, 360001000}},
    {"0100:00:00,000 --> 0100:00:01,000", {true, 360000000, 360001000}},
    {"596:31:23,647 --> 596:31:23,647", {true, 2147483647, 2147483647}},
    {"596:31:23,648 --> 00:00:01,000", {false, -7, -7}},
    {"00:00:01,000 --> 999:00:00,000", {false, -7, -7}},
    {"00:00:01,000 -> 00:00:02,000", {true, 1000, 2000}},
    {"00:00:01,000 - > 00:00:02,000", {true, 1000, 2000}},
    {"00:00:01,000-->00:00:02,000", {true, 1000, 2000}},
    {"00:00:01,000  --> 00:00:02,000", {true, 1000, 2000}},
    {"00:00:01,000 --> 00:00:0", {true, 1000, 0}},
    {"00:00:01,000 --> ", {false, -7, -7}},
    {"00:01.000 --> 00:04.000", {true, 1000, 4000}},
    {"Hello there", {false, -7, -7}},
};

TEST(TimingLine, Table) {
  for (const timing_case &c : kTimingCases) {
    EXPECT_EQ(read_line(c.line), c.expected) << c.line;
    EXPECT_EQ(reference(c.line), c.expected) << "reference: " << c.line;
  }
}

// Every byte of the usual lines replaced in turn, and the line cut at every
// length: the fixed-position reading must never differ from the rule.
TEST(TimingLine, EveryByteReplacedAndEveryLengthReadsAsTheRule) {
  const std::string kLines[] = {"12:34:56,789 --> 23:45:01.234",     "123:45:06,789 --> 1:02:03,456 x",
                                "00:00:01,000 --> 00:00:02,500\t",   "1:02:03,456 --> 4:05:06.789",
                                "99:59:59.999 --> 00:00:00,000 x:1", "00:00:00,000 --> 99:99:99.999"};
  for (const std::string &base : kLines) {
    subtest::for_each_variant(base, [](std::string_view line) {
      EXPECT_EQ(read_line(line), reference(line)) << ::testing::PrintToString(std::string(line));
    });
  }
}

// Dashes that are no arrow, and each arrow, at every distance from the start
// of the line: the one walk over the dashes finds the arrow the rule finds.
TEST(TimingLine, ArrowsAndStrayDashesAtEveryDistance) {
  const char *const kArrows[] = {"-->", "- >", "->"};
  const char *const kStrays[] = {"", "-", "x-y", "- -", "-- -", ">", "> -", "->", "--->"};
  for (size_t pad = 0; pad < 90; pad++) {
    for (const char *stray : kStrays) {
      for (const char *arrow : kArrows) {
        std::string line = "00:00:01,000" + std::string(pad / 2, ' ') + stray + std::string(pad - pad / 2, ' ') + arrow;
        EXPECT_EQ(read_line(line + " 00:00:02,000"), reference(line + " 00:00:02,000")) << line;
        EXPECT_EQ(read_line(line), reference(line)) << line;
      }
    }
  }
}

TEST(Shape8, DigitsSeparatorsAndFixedBytes) {
  constexpr sub_shape8 shape(":00:00.0");
  struct {
    const char *bytes;
    bool matches;
  } const kCases[] = {
      {":12:59,9", true},
      {":12:59.9", true},
      {":12:59;9", false},
      {":12:59-9", false},
      {";12:59.9", false},
      {":1a:59.9", false},
      {":12:5/.9", false},
      {":12:5:.9", false},
      {":12:59.\x80", false},
      {":12:59.\xb9", false},
      {"\xba\x30:59.9", false},
      {":12:59\xae"
       "9",
       false},
  };
  for (const auto &c : kCases) EXPECT_EQ(shape.matches(c.bytes), c.matches) << ::testing::PrintToString(c.bytes);
}

}  // namespace
