// acfun_walk and acfun_add_from_obj on documents, and the comma fields the
// danmaku formats share.
#include <gtest/gtest.h>
#include <yyjson.h>

#include <string>

#include "sub_parsers_rich/acfun.h"
#include "sub_parsers_rich/danmaku.h"
#include "sub_util/numbers.h"
#include "sub_util/state.h"
#include "test_support.h"

namespace {

// Feeds small JSON texts to the acfun walker and checks the count it returns and the cues it
// leaves in the global g_sub, then checks the field splitter and number parsers on plain strings.
// Cues pile up in g_sub across calls, so a reset of that state is tied to the lifetime of each
// parsed document.
struct doc {
  yyjson_doc *d;
  explicit doc(const std::string &json) : d(yyjson_read(json.data(), json.size(), 0)) { sub_state_reset(); }
  ~doc() {
    yyjson_doc_free(d);
    sub_state_reset();
  }
  yyjson_val *root() const { return yyjson_doc_get_root(d); }
};

const char kPair[] = R"([{"c":"1","m":"a"},{"c":"2","m":"b"}])";

TEST(AcfunWalk, CountsWhatItAdds) {
  doc pair(kPair);
  EXPECT_EQ(acfun_walk(pair.root(), 0), 2);
  EXPECT_EQ(g_sub.cue_count, 2);
}

TEST(AcfunWalk, DepthLimitIsFour) {
  doc pair(kPair);
  EXPECT_EQ(acfun_walk(pair.root(), 4), 2);  // elements of an array at depth 4 are examined
  EXPECT_EQ(acfun_walk(pair.root(), 5), 0);
  EXPECT_EQ(acfun_walk(nullptr, 0), 0);
  // Constructing this second document resets g_sub while pair is still alive, so only return
  // values can be checked from here.
  doc member(R"({"x":{"c":"1","m":"a"}})");
  EXPECT_EQ(acfun_walk(member.root(), 4), 0);  // members of an object at depth 4 are not
  EXPECT_EQ(acfun_walk(member.root(), 3), 1);
}

TEST(AcfunWalk, AddFromObjectTakesOnlyDanmakuObjects) {
  doc values(R"([{"c":"1","m":"a"},{},[],"c",{"c":",","m":"a"},{"m":"a","c":"3"}])");
  yyjson_val *v = yyjson_arr_get_first(values.root());
  // One entry per array element, in order; the loop stops by this length. The object whose c is
  // only a comma has no fields and is refused, while the last shows that member order does not
  // matter.
  int expected[] = {1, 0, 0, 0, 0, 1};
  for (int want : expected) {
    EXPECT_EQ(acfun_add_from_obj(v), want);
    // Steps over a nested array or object whole. After the last element the result is not read.
    v = unsafe_yyjson_get_next(v);
  }
  EXPECT_EQ(acfun_add_from_obj(nullptr), 0);
  ASSERT_EQ(g_sub.cue_count, 2);
  EXPECT_EQ(g_sub.cues[1].start_ms, 3000);
}

struct split_case {
  const char *name;
  const char *input;
  int max;
  std::vector<std::string> fields;
};

const split_case kSplitCases[] = {
    {"plain", "1,2,3", 4, {"1", "2", "3"}},
    {"runs of commas are one separator", ",,1,,,2,", 4, {"1", "2"}},
    {"only commas", ",,,", 4, {}},
    {"empty", "", 4, {}},
    {"beyond max ignored", "1,2,3,4,5,6", 4, {"1", "2", "3", "4"}},
    {"spaces kept", " 1 , 2", 4, {" 1 ", " 2"}},
};

class DanmakuSplit : public ::testing::TestWithParam<split_case> {};

TEST_P(DanmakuSplit, LikeStrtok) {
  const split_case &c = GetParam();
  // The splitter needs a writable copy: each field is read back as a C string pointing into buf,
  // so it must end in a NUL where its comma stood.
  std::string buf = c.input;
  char *fields[8];
  int n = sub_danmaku_split(buf.data(), fields, c.max);
  std::vector<std::string> got(fields, fields + n);
  EXPECT_EQ(got, c.fields);
}

INSTANTIATE_TEST_SUITE_P(Danmaku, DanmakuSplit, ::testing::ValuesIn(kSplitCases), subtest::case_name());

TEST(DanmakuNumbers, OutOfRangeRules) {
  EXPECT_EQ(sub_atof_finite("nan"), 0.0);
  EXPECT_EQ(sub_atof_finite("-inf"), 0.0);
  EXPECT_EQ(sub_atof_finite("1e309"), 0.0);
  EXPECT_EQ(sub_atof_finite("12.5x"), 12.5);
  // 1e39 fits a double but exceeds the largest float, about 3.4e38, so it needs a range check of
  // its own.
  EXPECT_EQ(sub_danmaku_fontsize("1e39"), 0.0f);
  EXPECT_EQ(sub_danmaku_fontsize("-1e39"), 0.0f);
  EXPECT_EQ(sub_danmaku_fontsize("25.2"), 25.2f);
  EXPECT_EQ(sub_danmaku_color("4294967295"), 0xFFFFFFu);
  EXPECT_EQ(sub_danmaku_color("-1"), 0xFFFFFFu);
  EXPECT_EQ(sub_danmaku_color("99999999999999999999999"), 0xFFFFFFu);
  // Truncated, not rounded: 1.001 * 1000 is about 1000.9999999999999 as a double.
  EXPECT_EQ(sub_danmaku_start_ms(1.001), 1000);
  EXPECT_EQ(sub_danmaku_start_ms(1e300), INT32_MAX);
  EXPECT_EQ(sub_danmaku_start_ms(-1e300), INT32_MIN);
  // Adding the default 3000 ms would pass INT32_MAX by one, so the end saturates.
  EXPECT_EQ(sub_default_end_ms(INT32_MAX - 2999), INT32_MAX);
  EXPECT_EQ(sub_default_end_ms(INT32_MIN), INT32_MIN + 3000);
}

}  // namespace
