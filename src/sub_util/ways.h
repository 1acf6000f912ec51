// The ways of doing one job (checking UTF-8, escaping JSON, scanning a block
// for line ends) that a build has, of which the processor it runs on is
// asked once which it can take.
#pragma once

#include <cstddef>

// What a way needs of the processor beyond what the build already assumes.
enum class sub_cpu_need { nothing, ssse3, avx2 };

// Whether this processor has what `need` names.
inline bool sub_cpu_has(sub_cpu_need need) {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();  // in case this runs before the constructors that set it up
  switch (need) {
    case sub_cpu_need::nothing: return true;
    case sub_cpu_need::ssse3: return __builtin_cpu_supports("ssse3");
    case sub_cpu_need::avx2: return __builtin_cpu_supports("avx2");
  }
#endif
  return need == sub_cpu_need::nothing;
}

// The ways (each a struct of a name and function pointers) that this build
// has and this processor runs, found once, in the order given: the portable
// way first (it needs nothing, so the list is never empty), each next one
// faster, so that the last is the one taken. Tests list them all, to hold
// each against the portable one.
template <class Way>
class sub_ways {
 public:
  struct candidate {
    sub_cpu_need needs;
    Way way;
  };

  template <size_t N>
  explicit sub_ways(const candidate (&candidates)[N]) {
    static_assert(N <= kMost, "room for every way of the build");
    for (const candidate &c : candidates)
      if (sub_cpu_has(c.needs)) list_[count_++] = c.way;
  }

  const Way &chosen() const { return list_[count_ - 1]; }
  // Sets *count.
  const Way *list(size_t *count) const {
    *count = count_;
    return list_;
  }

 private:
  static constexpr size_t kMost = 3;
  Way list_[kMost] = {};
  size_t count_ = 0;
};
