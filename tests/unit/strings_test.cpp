// String and line helpers.
#include "sub_util/strings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sub_util/lines.h"

namespace {

std::vector<std::string> split(const std::string &buf) {
  int count = -1;
  char **lines = sub_split_lines(buf.data(), buf.size(), &count);
  EXPECT_NE(lines, nullptr);
  std::vector<std::string> out;
  for (int i = 0; i < count; i++) out.emplace_back(lines[i]);
  sub_free_lines(lines, count);
  return out;
}

std::vector<std::string> read_views(const std::string &buf) {
  sub_line_reader reader(buf.data(), buf.size());
  std::vector<std::string> out;
  std::string_view line;
  while (reader.next(line)) out.emplace_back(line);
  return out;
}

struct split_case {
  std::string input;
  std::vector<std::string> lines;
};

const split_case kSplitCases[] = {
    {"a\nb", {"a", "b"}},
    {"a\nb\n", {"a", "b", ""}},
    {"a\r\nb", {"a", "b"}},
    {"a\r\r\nb", {"a", "b"}},
    {"a\r\rb", {"a", "", "b"}},
    {"a\rb", {"a", "b"}},
    {"a\xE2\x80\xA8"
     "b",
     {"a", "b"}},
    {"a\xE2\x80\xA9"
     "b",
     {"a\xE2\x80\xA9"
      "b"}},
    {"a\r", {"a", ""}},
    {"\n", {"", ""}},
    {"", {""}},
    {"a\xE2\x80", {"a\xE2\x80"}},
    {"x\xE2\x80\nq", {"x\xE2\x80", "q"}},
    {"a\x0c"
     "b\x85"
     "c",
     {"a\x0c"
      "b\x85"
      "c"}},
    {"one\r\ntwo\rthree\nfour\r\r\nfive and a long line past a word boundary\n",
     {"one", "two", "three", "four", "five and a long line past a word boundary", ""}},
};

TEST(SplitLines, Terminators) {
  for (const split_case &c : kSplitCases) {
    EXPECT_EQ(split(c.input), c.lines) << "input: " << ::testing::PrintToString(c.input);
    EXPECT_EQ(read_views(c.input), c.lines) << "reader, input: " << ::testing::PrintToString(c.input);
  }
}

// The rule written out byte by byte, to check the reader, which looks at
// the text 64 bytes at a time, where terminators straddle its blocks.
std::vector<std::string> reference_lines(const std::string &buf, bool up_to_nul) {
  std::vector<std::string> out;
  size_t start = 0, i = 0;
  auto take = [&](size_t stop) {
    std::string line = buf.substr(start, stop - start);
    if (up_to_nul) line = line.substr(0, line.find('\0'));
    out.push_back(line);
  };
  while (i < buf.size()) {
    size_t term = 0;
    if (buf.compare(i, 3, "\r\r\n") == 0 || buf.compare(i, 3, "\xE2\x80\xA8") == 0)
      term = 3;
    else if (buf.compare(i, 2, "\r\n") == 0)
      term = 2;
    else if (buf[i] == '\n' || buf[i] == '\r')
      term = 1;
    if (term == 0) {
      i++;
      continue;
    }
    take(i);
    i += term;
    start = i;
  }
  take(buf.size());
  return out;
}

TEST(SplitLines, TerminatorsAcrossBlocks) {
  // E2 also begins punctuation that ends no line (U+2019, U+2014), which the
  // reader passes over inline, beside a terminator or a NUL too; a CR's
  // terminator is decided by up to two bytes after it, in this block or the
  // next.
  const std::string kPieces[] = {"\n",
                                 "\r",
                                 "\r\n",
                                 "\r\r\n",
                                 "\xE2\x80\xA8",
                                 "\xE2\x80",
                                 std::string(1, '\0'),
                                 "\xE2",
                                 "\xE2\x80\x99",
                                 "\xE2\x80\x99\n",
                                 "\xE2\xE2\x80\xA8",
                                 std::string("\xE2\x80\x94\0\r\n", 6),
                                 "\r\r",
                                 "\r\r\r\n\r"};
  for (const std::string &piece : kPieces) {
    for (size_t at = 56; at < 200; at++) {
      // The piece at `at`, again 63 bytes later, and a NUL-holding run at
      // the end, so that both a block's first and last bytes are tried.
      std::string buf = std::string(at, 'a') + piece + std::string(63, 'b') + piece + "c\r";
      buf += std::string(at % 7, '\0') + "d" + piece;
      std::vector<std::string> views, cstrs;
      sub_line_reader reader(buf.data(), buf.size()), cstr_reader(buf.data(), buf.size());
      std::string_view line;
      while (reader.next(line)) views.emplace_back(line);
      while (cstr_reader.next_cstr(line)) cstrs.emplace_back(line);
      SCOPED_TRACE(::testing::PrintToString(piece) + " at " + std::to_string(at));
      EXPECT_EQ(views, reference_lines(buf, false));
      EXPECT_EQ(cstrs, reference_lines(buf, true));
    }
  }
}

TEST(SplitLines, NulIsCopiedButEndsTheString) {
  std::string buf("a\0b\nc", 5);
  int count = 0;
  char **lines = sub_split_lines(buf.data(), buf.size(), &count);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(lines[0], "a");
  EXPECT_EQ(lines[0][2], 'b');
  sub_free_lines(lines, count);
}

TEST(SplitLines, SixtyFourTerminatorsGiveSixtyFiveLines) {
  int count = 0;
  std::string buf(64, '\n');
  char **lines = sub_split_lines(buf.data(), buf.size(), &count);
  EXPECT_EQ(count, 65);
  sub_free_lines(lines, count);
}

TEST(SplitLines, NullBufferGivesOneNullEntry) {
  int count = 0;
  char **lines = sub_split_lines(nullptr, 0, &count);
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(lines[0], nullptr);
  sub_free_lines(lines, count);
  sub_free_lines(nullptr, 3);
}

// Every length up to 64 and the byte sought at every position, so that the
// 16-byte steps and the bytes after the last of them are all reached.
TEST(ByteMask, EveryLengthAndPosition) {
  for (char c : {',', '\xE2'}) {
    for (size_t n = 0; n <= 64; n++) {
      for (size_t at = 0; at < 64; at++) {
        std::string buf(64, 'x');
        buf[at] = c;
        buf[(at * 7 + 3) % 64] = c;
        uint64_t expected = 0;
        for (size_t i = 0; i < n; i++)
          if (buf[i] == c) expected |= uint64_t{1} << i;
        EXPECT_EQ(sub_byte_mask(buf.data(), n, c), expected) << "n " << n << " at " << at;
      }
    }
  }
}

// Each text is exactly n bytes on the heap, so that a read past its end
// shows in the ASan build; the SSE2 path reads its tail as the last 16 bytes.
TEST(ByteMaskEither, EveryLengthAndPositionOfBothBytes) {
  for (size_t n = 0; n <= 64; n++) {
    for (size_t at = 0; at < 64; at++) {
      std::vector<char> buf(n, 'x');
      if (at < n) buf[at] = '|';
      if ((at * 7 + 3) % 64 < n) buf[(at * 7 + 3) % 64] = '{';
      if (n > 0) buf[n - 1] = at % 2 ? '{' : 'y';
      uint64_t bars = 0, braces = 0;
      for (size_t i = 0; i < n; i++) {
        if (buf[i] == '|') bars |= uint64_t{1} << i;
        if (buf[i] == '{') braces |= uint64_t{1} << i;
      }
      EXPECT_EQ(sub_byte_mask_either(buf.data(), n, '|', '{'), bars | braces) << "n " << n << " at " << at;
      EXPECT_EQ(sub_byte_mask(buf.data(), n, '{'), braces) << "n " << n << " at " << at;
    }
  }
}

// A text of every length up to 64 at the start of a heap block of exactly
// the readable bytes: as long as the text (the exact way), up to the next
// multiple of 16 (whole steps) and beyond. Both bytes also stand right
// after the text, where the whole steps read them and must drop them.
TEST(ByteMaskEitherWithin, EveryLengthAndRoomAgreesWithTheExactMask) {
  for (size_t n = 0; n <= 64; n++) {
    size_t steps = (n + 15) / 16 * 16;
    for (size_t readable : {n, steps - (steps > n ? 1 : 0), steps, steps + 16}) {
      if (readable < n) continue;
      for (size_t at = 0; at < 64; at++) {
        std::vector<char> buf(readable, 'x');
        if (at < readable) buf[at] = '|';
        if ((at * 7 + 3) % 64 < readable) buf[(at * 7 + 3) % 64] = '{';
        if (n < readable) buf[n] = at % 2 ? '{' : '|';
        uint64_t expected = 0;
        for (size_t i = 0; i < n; i++)
          if (buf[i] == '|' || buf[i] == '{') expected |= uint64_t{1} << i;
        EXPECT_EQ(sub_byte_mask_either_within(buf.data(), n, readable, '|', '{'), expected)
            << "n " << n << " readable " << readable << " at " << at;
      }
    }
  }
}

// Each of the three bytes at every position, another of them at a second
// one and the last byte varied, in texts of every length up to 64 (on the
// heap, exactly n bytes, as above).
TEST(ByteMaskAny, EveryLengthAndPositionOfEachByte) {
  const char wanted[] = {'<', '>', '&'};
  for (size_t n = 0; n <= 64; n++) {
    for (size_t at = 0; at < 64; at++) {
      std::vector<char> buf(n, 'x');
      if (at < n) buf[at] = wanted[at % 3];
      if ((at * 11 + 5) % 64 < n) buf[(at * 11 + 5) % 64] = wanted[(at + 1) % 3];
      if (n > 0) buf[n - 1] = at % 4 ? wanted[at % 4 - 1] : 'y';
      uint64_t expected = 0;
      for (size_t i = 0; i < n; i++)
        if (buf[i] == '<' || buf[i] == '>' || buf[i] == '&') expected |= uint64_t{1} << i;
      EXPECT_EQ(sub_byte_mask_any(buf.data(), n, '<', '>', '&'), expected) << "n " << n << " at " << at;
    }
  }
}

// Each of three bytes at every position of texts of every length up to 70
// (on the heap, with one byte more that holds a wanted byte and is not part
// of the text): the SSE2 blocks, the overlapping last block, the byte loop.
TEST(HasAnyOf, EveryLengthAndPositionOfEachByte) {
  const char wanted[] = {'<', '{', '\n'};
  for (size_t n = 0; n <= 70; n++) {
    std::vector<char> plain(n + 1, 'x');
    plain[n] = '<';
    EXPECT_FALSE(sub_has_any_of(plain.data(), n, '<', '{', '\n')) << "n " << n;
    for (size_t at = 0; at < n; at++) {
      std::vector<char> buf(plain);
      buf[at] = wanted[at % 3];
      EXPECT_TRUE(sub_has_any_of(buf.data(), n, '<', '{', '\n')) << "n " << n << " at " << at;
    }
  }
}

std::string trimmed(const char *s) {
  std::string copy = s;
  sub_trim_inplace(copy.data());
  return copy.c_str();
}

TEST(Trim, ExactlyFourBlanks) {
  EXPECT_EQ(trimmed("  a b \t\r\n"), "a b");
  EXPECT_EQ(trimmed("\va"), "\va");
  EXPECT_EQ(trimmed("\fa"), "\fa");
  EXPECT_EQ(trimmed("\t\t"), "");
  EXPECT_EQ(trimmed("\xC2\xA0x"), "\xC2\xA0x");
  sub_trim_inplace(nullptr);
}

TEST(CaseFolding, Comparisons) {
  EXPECT_EQ(sub_str_ieq("Hello", "hello"), 1);
  EXPECT_EQ(sub_str_ieq("Hello", "hell"), 0);
  EXPECT_EQ(sub_str_ieq("", ""), 1);
  EXPECT_EQ(sub_str_ieq("\xC9", "\xE9"), 0);
  EXPECT_EQ(sub_str_ieq(nullptr, nullptr), 1);
  EXPECT_EQ(sub_str_ieq(nullptr, ""), 0);
  EXPECT_EQ(sub_str_istart("He", "hello"), 0);
  EXPECT_EQ(sub_str_istart("HELLO world", "hello"), 1);
  EXPECT_EQ(sub_str_istart("abc", ""), 1);
  EXPECT_EQ(sub_str_istart(nullptr, "a"), 0);
  EXPECT_EQ(sub_str_istart("a", nullptr), 0);
}

TEST(CaseFolding, Search) {
  const char *hay = "aaab";
  EXPECT_EQ(sub_str_casestr(hay, "AAB"), hay + 1);
  EXPECT_EQ(sub_str_casestr("abc", "abcd"), nullptr);
  EXPECT_EQ(sub_str_casestr(hay, ""), hay);
  EXPECT_EQ(sub_str_casestr(hay, nullptr), hay);
  EXPECT_EQ(sub_str_casestr("", "a"), nullptr);
  EXPECT_EQ(sub_str_casestr(nullptr, "a"), nullptr);
  const char *mixed = "xx<TT ttml";
  EXPECT_EQ(sub_str_casestr(mixed, "<tt "), mixed + 2);
}

TEST(Copies, DupAndNdup) {
  char *a = sub_strdup("abc");
  EXPECT_STREQ(a, "abc");
  free(a);
  EXPECT_EQ(sub_strdup(nullptr), nullptr);
  char *empty = sub_strndup("abc", 0);
  EXPECT_STREQ(empty, "");
  free(empty);
  char *two = sub_strndup("abc", 2);
  EXPECT_STREQ(two, "ab");
  free(two);
  EXPECT_EQ(sub_strndup(nullptr, 2), nullptr);
}

}  // namespace
