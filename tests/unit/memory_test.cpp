// The huge-page advice on large blocks.
#include "sub_util/memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace {

#if defined(__linux__) && defined(MADV_HUGEPAGE)

// The mappings of this process that share a byte with [begin, end).
int mappings_over(uintptr_t begin, uintptr_t end) {
  std::ifstream maps("/proc/self/maps");
  int count = 0;
  for (std::string line; std::getline(maps, line);) {
    std::istringstream range(line);
    uintptr_t from = 0, to = 0;
    char dash = 0;
    range >> std::hex >> from >> dash >> to;
    if (from < end && to > begin) count++;
  }
  return count;
}

// A large block lies in a mapping of its own, past an allocator's header, as
// the C library gives it; the advice leaves it one mapping, which realloc
// can then move whole instead of copying it.
TEST(Memory, AdviceKeepsALargeBlocksMappingWhole) {
  constexpr size_t kMapped = size_t{40} << 20;
  constexpr size_t kHeader = 16;
  void *mapping = mmap(nullptr, kMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapping, MAP_FAILED);
  auto begin = reinterpret_cast<uintptr_t>(mapping);
  ASSERT_EQ(mappings_over(begin, begin + kMapped), 1);
  sub_advise_large_block(static_cast<char *>(mapping) + kHeader, kMapped - kHeader);
  EXPECT_EQ(mappings_over(begin, begin + kMapped), 1);
  munmap(mapping, kMapped);
}

#endif

// Null, small and odd-sized blocks take the advice without harm.
TEST(Memory, AdviceOnAnyBlockIsHarmless) {
  sub_advise_large_block(nullptr, size_t{64} << 20);
  std::string small(100, 'x');
  sub_advise_large_block(small.data(), small.size());
  std::string large((size_t{5} << 20) + 3, 'y');
  sub_advise_large_block(large.data() + 1, large.size() - 1);
  EXPECT_EQ(large[large.size() - 1], 'y');
  EXPECT_EQ(small, std::string(100, 'x'));
}

}  // namespace
