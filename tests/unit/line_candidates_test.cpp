// The block scan under the line reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sub_util/lines.h"

namespace {

// Each candidate byte at every position of every length up to 64, beside a
// byte that is not one (E2's neighbours, CR's and LF's), so that the full
// 64-byte block and the shorter last block of a text are both reached. Each
// text is exactly n bytes on the heap, so a read past its end shows in the
// ASan build.
TEST(LineCandidates, EveryLengthAndPosition) {
  const char kCandidates[] = {'\n', '\r', '\xE2', '\0'};
  const char kOthers[] = {'\x0B', '\x0C', '\xE1', '\xE3', 'a'};
  for (char c : kCandidates) {
    for (size_t n = 0; n <= 64; n++) {
      for (size_t at = 0; at < 64; at++) {
        std::vector<char> buf(n, 'x');
        for (size_t i = 0; i < n; i++) buf[i] = kOthers[(i + at) % sizeof kOthers];
        if (at < n) buf[at] = c;
        if (n > 0) buf[n - 1] = at % 2 ? c : 'y';
        uint64_t expected = 0;
        for (size_t i = 0; i < n; i++)
          if (buf[i] == c) expected |= uint64_t{1} << i;
        EXPECT_EQ(sub_line_candidates(buf.data(), n), expected)
            << ::testing::PrintToString(std::string(1, c)) << " n " << n << " at " << at;
      }
    }
  }
}

}  // namespace
