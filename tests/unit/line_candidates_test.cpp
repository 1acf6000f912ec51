// The block scan under the line reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sub_util/lines.h"

namespace {

// Every way this build and processor scan a block, then the one the reader
// takes.
std::vector<sub_line_scanner> scanners() {
  size_t count = 0;
  const sub_line_scanner *list = sub_line_scanners(&count);
  std::vector<sub_line_scanner> all(list, list + count);
  all.push_back(sub_line_scanner_chosen());
  return all;
}

TEST(LineCandidates, ThePortableWayIsListedFirst) {
  size_t count = 0;
  const sub_line_scanner *list = sub_line_scanners(&count);
  ASSERT_GE(count, 1u);
  EXPECT_STREQ(list[0].name, "portable");
}

// Each candidate byte at every position of every length up to 64, beside a
// byte that is not one (E2's neighbours, CR's and LF's), so that the full
// 64-byte block and the shorter last block of a text are both reached. Each
// text is exactly n bytes on the heap, so a read past its end shows in the
// ASan build.
TEST(LineCandidates, EveryLengthAndPosition) {
  const char kCandidates[] = {'\n', '\r', '\xE2', '\0'};
  const char kOthers[] = {'\x0B', '\x0C', '\xE1', '\xE3', 'a'};
  for (const sub_line_scanner &way : scanners()) {
    SCOPED_TRACE(way.name);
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
          EXPECT_EQ(way.candidates(buf.data(), n), expected)
              << ::testing::PrintToString(std::string(1, c)) << " n " << n << " at " << at;
          uint64_t dashes = ~uint64_t{0};
          EXPECT_EQ(way.candidates_dashes(buf.data(), n, &dashes), expected) << "n " << n << " at " << at;
          EXPECT_EQ(dashes, 0u) << "n " << n << " at " << at;
        }
      }
    }
  }
}

TEST(LineCandidates, DashesAtEveryLengthAndPosition) {
  for (const sub_line_scanner &way : scanners()) {
    SCOPED_TRACE(way.name);
    for (size_t n = 0; n <= 64; n++) {
      for (size_t at = 0; at < 64; at++) {
        std::vector<char> buf(n, 'x');
        if (at < n) buf[at] = '-';
        if ((at * 7 + 3) % 64 < n) buf[(at * 7 + 3) % 64] = '\n';
        if (n > 0) buf[n - 1] = at % 2 ? '-' : '\r';
        uint64_t expected_dashes = 0, expected = 0;
        for (size_t i = 0; i < n; i++) {
          if (buf[i] == '-') expected_dashes |= uint64_t{1} << i;
          if (buf[i] == '\n' || buf[i] == '\r') expected |= uint64_t{1} << i;
        }
        uint64_t dashes = 0;
        EXPECT_EQ(way.candidates_dashes(buf.data(), n, &dashes), expected) << "n " << n << " at " << at;
        EXPECT_EQ(dashes, expected_dashes) << "n " << n << " at " << at;
      }
    }
  }
}

// Lines of every length up to 70 with a dash at each place or none, after
// each kind of terminator, moved across the block edges: the reader knows
// of each line, wherever it begins and ends, whether it held a dash. The
// last line, which has no terminator, holds one in some texts.
TEST(LineReaderDashes, KnowsOfEveryLineWhetherItHeldADash) {
  const std::string kTerminators[] = {"\n", "\r\n", "\r\r\n", "\r", "\xE2\x80\xA8"};
  for (const std::string &term : kTerminators) {
    for (size_t len = 0; len <= 70; len++) {
      std::string text;
      for (size_t dash = 0; dash <= len; dash++) {
        std::string line(len, 'a');
        if (dash < len) line[dash] = '-';
        text += line + term;
      }
      text += len % 2 ? "-x" : "x";
      sub_dash_line_reader reader(text.data(), text.size());
      std::string_view line;
      while (reader.next_cstr(line)) {
        SCOPED_TRACE(::testing::PrintToString(term) + " len " + std::to_string(len) + " at " +
                     std::to_string(line.data() - text.data()));
        EXPECT_EQ(reader.line_may_hold_dash(), line.find('-') != std::string_view::npos);
      }
    }
  }
}

// A line cut at a NUL may be said to hold the dash after it, never to hold
// none when the part before the NUL has one.
TEST(LineReaderDashes, LinesWithANul) {
  const std::string kLines[] = {std::string("a\0-b", 4), std::string("-\0b", 3), std::string("ab\0", 3)};
  for (const std::string &nul_line : kLines) {
    for (size_t pad = 0; pad < 70; pad++) {
      std::string text = std::string(pad, 'x') + "\n" + nul_line + "\nplain\n";
      sub_dash_line_reader reader(text.data(), text.size());
      std::string_view line;
      std::vector<bool> answers;
      while (reader.next_cstr(line)) {
        if (line.find('-') != std::string_view::npos) {
          EXPECT_TRUE(reader.line_may_hold_dash()) << pad;
        }
        answers.push_back(reader.line_may_hold_dash());
      }
      ASSERT_EQ(answers.size(), 4u);
      EXPECT_FALSE(answers[0]) << pad;
      EXPECT_FALSE(answers[2]) << pad;
    }
  }
}

}  // namespace
