// TTML offset times, and the clock times the timeline reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sub_parsers_rich/ttml.h"
#include "sub_parsers_rich/ttml_timeline.h"
#include "sub_util/state.h"
#include "test_support.h"

namespace {

constexpr ttml_timing kNoRates = {0, 0.0, 0, 0.0, 1.0};
constexpr ttml_timing kNtsc = {1, 60.0, 1, 30.0, 1000.0 / 1001.0};
constexpr ttml_timing kZeroRates = {1, 0.0, 1, 0.0, 1.0};

struct offset_case {
  const char *name;
  const char *text;
  ttml_timing timing;
  int64_t ms;
};

const offset_case kCases[] = {
    {"seconds_fraction", "1.5s", kNoRates, 1500},
    {"bare_number_is_seconds", "90", kNoRates, 90000},
    {"milliseconds", "500ms", kNoRates, 500},
    {"minutes_then_seconds", "2m30s", kNoRates, 150000},
    {"hours_then_minutes", "1h30m", kNoRates, 5400000},
    {"bare_number_after_unit_is_ms", "1h30", kNoRates, 3600030},
    {"fractional_hours", "1.5h", kNoRates, 5400000},
    {"each_term_truncated", "1.9ms1.9ms", kNoRates, 2},
    {"leading_blank_and_exponent", " 1e1s", kNoRates, 10000},
    {"negative_stays_negative", "-5s", kNoRates, -5000},
    {"space_before_unit", "5 s", kNoRates, -1},
    {"space_between_terms", "1h 30m", kNoRates, -1},
    {"text_after_seconds", "1sx", kNoRates, -1},
    {"unknown_unit", "1x", kNoRates, -1},
    {"colon", "1:30", kNoRates, -1},
    {"empty", "", kNoRates, -1},
    {"no_number", "s", kNoRates, -1},
    {"unit_then_nothing_readable", "1mx", kNoRates, -1},
    {"frames_default_rate", "25f", kNoRates, 1000},
    {"ticks_default_rate", "10000t", kNoRates, 1000},
    {"frames_with_multiplier", "30f", kNtsc, 1001},
    {"ticks_with_rate", "90t", kNtsc, 1500},
    {"zero_frame_rate", "1f", kZeroRates, -1},
    {"zero_tick_rate", "1t", kZeroRates, -1},
    {"frames_must_end_text", "25f1", kNoRates, -1},
    {"nan", "nan", kNoRates, -1},
    {"nan_seconds", "nans", kNoRates, -1},
    {"infinite", "infs", kNoRates, -1},
    {"overflowing_double", "1e400ms", kNoRates, -1},
    {"last_32_bit_ms", "2147483.647s", kNoRates, 2147483647},
    {"past_32_bits", "2147483.648s", kNoRates, -1},
    {"term_past_64_bits", "1e19ms", kNoRates, -1},
    {"sum_past_64_bits", "9e18ms9e18ms", kNoRates, -1},
    {"huge_terms_cancelling", "1e18ms-1e18ms5", kNoRates, 5},
};

class OffsetTest : public ::testing::TestWithParam<offset_case> {};

TEST_P(OffsetTest, Reads) {
  const offset_case &c = GetParam();
  EXPECT_EQ(ttml_offset_ms(c.text, &c.timing), c.ms);
}

// A value given as its bytes is read up to its end: bytes after it that would
// change the reading are not looked at.
TEST_P(OffsetTest, ReadsOnlyTheBytesOfAView) {
  const offset_case &c = GetParam();
  const std::string text = std::string(c.text) + "59h";
  EXPECT_EQ(ttml_offset_ms_noting(std::string_view(text).substr(0, strlen(c.text)), &c.timing, nullptr), c.ms);
}

INSTANTIATE_TEST_SUITE_P(Ttml, OffsetTest, ::testing::ValuesIn(kCases), subtest::case_name());

TEST(TtmlOffset, DefaultRateWarnsOnceWhileFlagIsSet) {
  sub_state_reset();
  EXPECT_EQ(ttml_offset_ms("20000t", &kNoRates), 2000);
  EXPECT_EQ(ttml_offset_ms("20000t", &kNoRates), 2000);
  EXPECT_TRUE(g_sub.ttml_warned_tick);
  EXPECT_FALSE(g_sub.ttml_warned_frame);
  EXPECT_EQ(ttml_offset_ms("50f", &kNoRates), 2000);
  EXPECT_TRUE(g_sub.ttml_warned_frame);
  ASSERT_EQ(g_sub.warning_count, 2);
  EXPECT_STREQ(g_sub.warnings[0], "ttml: ttp:tickRate missing, defaulting to 10000");
  EXPECT_STREQ(g_sub.warnings[1], "ttml: ttp:frameRate missing, defaulting to 25");
  sub_state_reset();
}

TEST(TtmlOffset, RatesGivenRaiseNoWarning) {
  sub_state_reset();
  EXPECT_EQ(ttml_offset_ms("1f", &kZeroRates), -1);
  EXPECT_EQ(ttml_offset_ms("60t", &kNtsc), 1000);
  EXPECT_EQ(g_sub.warning_count, 0);
  EXPECT_FALSE(g_sub.ttml_warned_tick || g_sub.ttml_warned_frame);
}

// A paragraph's begin and end read as clock times come back with its span,
// so that the parser need not read them again; any other spelling is -1.
TEST(TtmlTimeline, ParagraphGivesItsClockTimes) {
  struct clock_case {
    const char *begin, *end;
    int begin_clock, end_clock;
  };
  const clock_case kCases[] = {
      {"00:00:01.500", "00:01:02.000", 1500, 62000},
      {"1.5s", "00:00:03.000", -1, 3000},
      {"00:00:01:12", "40t", 1000, -1},
      {"", "", -1, -1},
      {"junk", "01:00:00.000", -1, 3600000},
  };
  const ttml_timing rates{1, 10000.0, 1, 25.0, 1.0};
  for (const clock_case &c : kCases) {
    ttml_timeline timeline;
    ttml_span span = timeline.paragraph(c.begin, c.end, "", false, "", rates);
    EXPECT_EQ(span.begin_clock, c.begin_clock) << c.begin;
    EXPECT_EQ(span.end_clock, c.end_clock) << c.end;
  }
}

// The frames field of hh:mm:ss:ff counts at the frame rate; the usual
// hh:mm:ss.fff, and spellings that look like it, have none.
TEST(TtmlTimeline, FramesFieldOnlyAfterThreeFields) {
  struct frames_case {
    const char *begin;
    int64_t ms;
  };
  const frames_case kCases[] = {
      {"00:00:01.500", 1500},   // the usual form
      {"00:00:01:12", 1480},    // 12 frames at 25 per second
      {"00:00:01:12.5", 1480},  // a sub-frame part is left out
      {"00:00:0:12", 480},      // a short seconds field puts the third ':' at byte 7
      {"00:00:01.5:12", 1500},  // a ':' after the fraction starts no frames field
      {"0:00:01:05", 1200},     // a short first field
      {"00:00:01:00", 1000},    // no frames
  };
  const ttml_timing rates{0, 0.0, 1, 25.0, 1.0};
  for (const frames_case &c : kCases) {
    ttml_timeline timeline;
    EXPECT_EQ(timeline.paragraph(c.begin, "", "", false, "", rates).begin, c.ms) << c.begin;
  }
}

// Clock times of the usual spelling are read at fixed positions; every
// spelling beside them (other lengths, a frames field, a stray byte, a time
// past the limit) reads as the general reader has it.
TEST(TtmlTimeline, UsualClockReadsAsTheGeneralReader) {
  struct usual_case {
    const char *value;
    int clock;      // as a clock time alone
    int64_t begin;  // as the paragraph's begin
  };
  const usual_case kCases[] = {
      {"00:00:01.500", 1500, 1500},
      {"00:00:01,500", 1500, 1500},
      {"99:59:59.999", 359999999, 359999999},
      {"00:99:99.999", 6039999, 6039999},  // the fields are not range checked
      {"100:00:00.000", 360000000, 360000000},
      {"596:31:23.647", 2147483647, 2147483647},  // the last time there is
      {"596:31:23.648", -1, 0},
      {"999:59:59.999", -1, 0},
      {"1000:00:00.000", -1, 0},
      {"0:00:01.000", 1000, 1000},
      {"00:00:01.0000", 1000, 1000},
      {"00:00:01.500 ", 1500, 1500},
      {"x00:00:01.000", 1000, 1000},
      {"00:00:01.00x", 1000, 1000},
      {"0a:00:01.000", -1, 0},
      {"00:00:01:000", 1000, 1000},
      {"00:00:01:012", 1000, 1480},  // 12 frames at 25 per second
  };
  const ttml_timing rates{0, 0.0, 1, 25.0, 1.0};
  for (const usual_case &c : kCases) {
    ttml_timeline timeline;
    ttml_span span = timeline.paragraph(c.value, c.value, "", false, "", rates);
    EXPECT_EQ(span.begin_clock, c.clock) << c.value;
    EXPECT_EQ(span.end_clock, c.clock) << c.value;
    EXPECT_EQ(span.begin, c.begin) << c.value;
    EXPECT_EQ(span.end, c.clock >= 0 ? c.begin : kTtmlOpen) << c.value;
  }
}

// Values handed over in place (views into a longer text) are read to their
// ends only: the same span, clock times and default rates as exact copies.
TEST(TtmlTimeline, ValuesInPlaceReadAsCopies) {
  struct view_case {
    const char *begin, *end, *dur;
  };
  const view_case kCases[] = {
      {"00:00:01.500", "00:00:02.500", ""},  // the usual clock times
      {"00:00:01:12", "00:00:02:05", ""},    // frames fields, the last byte digits
      {"00:00:01:00", "", "2s"},             // frames all zero, dur as offset time
      {"1.5s", "40t", ""},                   // offset times, a default rate
      {"", "", "20f"},                       // dur alone, at a default rate
      {"00:00:01", "00:01", ""},             // without fraction, two fields
  };
  const ttml_timing rates{0, 0.0, 0, 0.0, 1.0};
  for (const view_case &c : kCases) {
    const std::string text = std::string(c.begin) + "7" + c.end + "7" + c.dur + "7";
    const std::string_view all(text);
    const size_t nb = strlen(c.begin), ne = strlen(c.end), nd = strlen(c.dur);
    ttml_timeline copies, in_place;
    ttml_span want = copies.paragraph(c.begin, c.end, c.dur, false, "", rates);
    ttml_span got =
        in_place.paragraph(all.substr(0, nb), all.substr(nb + 1, ne), all.substr(nb + ne + 2, nd), false, "", rates);
    EXPECT_EQ(got.begin, want.begin) << c.begin;
    EXPECT_EQ(got.end, want.end) << c.end;
    EXPECT_EQ(got.begin_clock, want.begin_clock) << c.begin;
    EXPECT_EQ(got.end_clock, want.end_clock) << c.end;
    EXPECT_EQ(got.defaults, want.defaults) << c.begin;
    EXPECT_EQ(got.may_stay_open, want.may_stay_open) << c.end;
  }
}

// A paragraph whose begin and end are usual clock times is placed by
// clocked_paragraph as paragraph() places it: the same span, in every kind
// of container, after another paragraph, and the same place for the
// paragraph after it. Any other begin or end is no usual clock time.
TEST(TtmlTimeline, ClockedParagraphPlacesAsTheGeneralWay) {
  struct container {
    const char *tag;
    bool is_div;
  };
  const std::vector<container> kContexts[] = {
      {},
      {{"<body begin=\"00:00:10.000\">", false}},
      {{"<body>", false}, {"<div timeContainer=\"seq\">", true}},
      {{"<div begin=\"2s\" end=\"00:00:03.000\">", true}},
      {{"<div end=\"00:00:00.500\">", true}, {"<div begin=\"1s\" dur=\"4s\">", true}},
      {{"<div begin=\"20f\">", true}},  // at the default frame rate
  };
  struct clocks {
    const char *begin, *end;
    bool clocked;
  };
  const clocks kClocks[] = {
      {"00:00:01.500", "00:00:02.500", true},   {"00:00:02.500", "00:00:01.500", true},
      {"00:00:01.000", "00:00:01.000", true},   {"100:00:00.000", "0:00:04.000", true},
      {"00:00:01.500", "2.5s", false},          {"", "00:00:02.500", false},
      {"00:00:01:12", "00:00:02.500", false},   {"00:00:01.500", "00:00:02.500 ", false},
      {"596:31:23.648", "00:00:02.500", false},
  };
  const ttml_timing &rates = kNoRates;
  for (const std::vector<container> &context : kContexts) {
    for (const clocks &c : kClocks) {
      ttml_timeline general, clocked;
      for (const container &k : context) {
        general.open_container(k.tag, k.is_div, rates);
        clocked.open_container(k.tag, k.is_div, rates);
      }
      for (ttml_timeline *t : {&general, &clocked}) t->paragraph("0.2s", "0.7s", "", false, "", rates);
      const std::string name = (context.empty() ? std::string("none") : context.back().tag) + " " + c.begin;
      const int begin_ms = ttml_usual_clock(c.begin), end_ms = ttml_usual_clock(c.end);
      ASSERT_EQ(begin_ms >= 0 && end_ms >= 0, c.clocked) << name;
      if (!c.clocked) continue;
      ttml_span want = general.paragraph(c.begin, c.end, "", false, "", rates);
      ttml_span got = clocked.clocked_paragraph(begin_ms, end_ms);
      EXPECT_EQ(got.begin, want.begin) << name;
      EXPECT_EQ(got.end, want.end) << name;
      EXPECT_EQ(got.active, want.active) << name;
      EXPECT_EQ(got.may_stay_open, want.may_stay_open) << name;
      EXPECT_EQ(got.defaults, want.defaults) << name;
      EXPECT_EQ(got.begin_clock, want.begin_clock) << name;
      EXPECT_EQ(got.end_clock, want.end_clock) << name;
      ttml_span next_want = general.paragraph("", "", "", false, "", rates);
      ttml_span next_got = clocked.paragraph("", "", "", false, "", rates);
      EXPECT_EQ(next_got.begin, next_want.begin) << name;
      EXPECT_EQ(next_got.end, next_want.end) << name;
    }
  }
}

}  // namespace
