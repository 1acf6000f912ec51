// The accessors: what they answer after a parse, for indices out of range,
// and after sub_clear.
#include <gtest/gtest.h>

#include <climits>

#include "test_support.h"

namespace {

// These are the answers that stand for no result. Failures are reported at the lines of this
// helper, so the report alone doesn't show which of the two calls below was the cause.
void expect_empty_state() {
  EXPECT_EQ(sub_cue_count(), 0);
  EXPECT_EQ(sub_detected_format(), -1);
  EXPECT_STREQ(sub_last_error(), "");
  EXPECT_STREQ(sub_result_json(), "{}");
  EXPECT_EQ(sub_warning_count(), 0);
  EXPECT_EQ(sub_warning(0), nullptr);
}

TEST(Accessors, ClearEmptiesTheState) {
  ASSERT_EQ(subtest::parse("00:00:01,000 --> 00:00:02,000\nx\n"), SUB_OK);
  sub_clear();
  expect_empty_state();
  // Clearing an already empty state must change nothing.
  sub_clear();
  expect_empty_state();
}

TEST(Accessors, OutOfRangeIndices) {
  ASSERT_EQ(subtest::parse("00:00:01,000 --> 00:00:02,000\nx\n"), SUB_OK);
  // One cue was parsed, so sub_cue_count() is 1 and the list holds both neighbours of the only
  // valid index, 0, and the two extremes of int.
  for (int i : {-1, sub_cue_count(), INT_MIN, INT_MAX}) {
    EXPECT_EQ(sub_cue_start_ms(i), -1) << i;
    EXPECT_EQ(sub_cue_end_ms(i), -1) << i;
    EXPECT_EQ(sub_cue_line_count(i), 0) << i;
    EXPECT_EQ(sub_cue_line(i, 0), nullptr) << i;
    EXPECT_EQ(sub_cue_is_danmu(i), 0) << i;
    EXPECT_EQ(sub_cue_danmu_mode(i), 0) << i;
    EXPECT_EQ(sub_cue_danmu_color(i), 0u) << i;
    EXPECT_EQ(sub_cue_danmu_fontsize(i), 0.0f) << i;
    EXPECT_EQ(sub_warning(i), nullptr) << i;
  }
  EXPECT_EQ(sub_cue_line(0, -1), nullptr);
  EXPECT_EQ(sub_cue_line(0, sub_cue_line_count(0)), nullptr);
  EXPECT_STREQ(sub_cue_line(0, 0), "x");
}

TEST(Accessors, OrdinaryCueHasDefaultDanmakuFields) {
  ASSERT_EQ(subtest::parse("00:00:01,000 --> 00:00:02,000\nx\n"), SUB_OK);
  EXPECT_EQ(sub_cue_is_danmu(0), 0);
  EXPECT_EQ(sub_cue_danmu_mode(0), 0);
  EXPECT_EQ(sub_cue_danmu_color(0), 0u);
  // A cue that isn't danmaku still reports size 25, while an index out of range gives 0.
  EXPECT_EQ(sub_cue_danmu_fontsize(0), 25.0f);
}

TEST(Accessors, PointersStayValidUntilTheNextParse) {
  ASSERT_EQ(subtest::parse("00:00:01,000 --> 00:00:02,000\nfirst\n"), SUB_OK);
  const char *line = sub_cue_line(0, 0);
  const char *json = sub_result_json();
  EXPECT_EQ(sub_cue_count(), 1);
  EXPECT_STREQ(line, "first");
  // EXPECT_EQ on char pointers compares addresses: a repeated call must hand back the same buffer.
  EXPECT_EQ(sub_result_json(), json);
  const char *error = sub_last_error();
  // From here on line and json belong to the earlier parse and must not be read.
  subtest::parse("", SUB_FORMAT_SRT);
  EXPECT_EQ(sub_last_error(), error);  // the same buffer, new contents
  EXPECT_STREQ(error, "empty buffer");
}

}  // namespace
