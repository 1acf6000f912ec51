// The list of ways a job can be done, from which the fastest the processor
// runs is taken.
#include "sub_util/ways.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct named_way {
  const char *name;
};

std::string names(const sub_ways<named_way> &ways) {
  size_t count = 0;
  const named_way *list = ways.list(&count);
  std::string all;
  for (size_t i = 0; i < count; i++) all += std::string(i ? " " : "") + list[i].name;
  return all;
}

TEST(Ways, KeepTheirOrderAndTheLastIsChosen) {
  const sub_ways<named_way> ways({
      {sub_cpu_need::nothing, {"portable"}},
      {sub_cpu_need::nothing, {"faster"}},
      {sub_cpu_need::nothing, {"fastest"}},
  });
  EXPECT_EQ(names(ways), "portable faster fastest");
  EXPECT_STREQ(ways.chosen().name, "fastest");
  const sub_ways<named_way> alone({{sub_cpu_need::nothing, {"portable"}}});
  EXPECT_EQ(names(alone), "portable");
  EXPECT_STREQ(alone.chosen().name, "portable");
}

// A way is listed exactly when the processor has what it needs, and a way
// left out does not end the list.
TEST(Ways, LeaveOutWhatTheProcessorCannotRun) {
#if defined(__x86_64__) || defined(__i386__)
  const bool has_ssse3 = __builtin_cpu_supports("ssse3"), has_avx2 = __builtin_cpu_supports("avx2");
#else
  const bool has_ssse3 = false, has_avx2 = false;
#endif
  const struct {
    sub_cpu_need need;
    bool has;
  } kNeeds[] = {{sub_cpu_need::ssse3, has_ssse3}, {sub_cpu_need::avx2, has_avx2}};
  for (const auto &n : kNeeds) {
    const sub_ways<named_way> ways({
        {sub_cpu_need::nothing, {"portable"}},
        {n.need, {"needing"}},
        {sub_cpu_need::nothing, {"last"}},
    });
    EXPECT_EQ(names(ways), n.has ? "portable needing last" : "portable last") << static_cast<int>(n.need);
    EXPECT_STREQ(ways.chosen().name, "last");
  }
}

}  // namespace
