// The built-in converter against the platform's iconv (glibc here), on every
// byte of every single-byte page, every pair of bytes after a lead, EUC-JP's
// three-byte and GB18030's whole four-byte space, every sequence cut by the
// end, and random strings: text, replacement count and return code agree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sub_charset/charset.h"
#include "sub_charset/charset_tables.h"
#include "sub_charset/decoders.h"

namespace {

using namespace sub_charset_data;

struct conversion {
  int rc;
  std::string text;
  size_t replaced;
  bool operator==(const conversion &) const = default;
};

conversion run(bool builtin, const char *name, const std::string &in, sub_iconv_policy policy) {
  char *out = nullptr;
  size_t len = 0, replaced = 0;
  int rc;
  if (builtin) {
    sub_charset charset;
    if (!sub_charset_find(name, &charset)) return {-100, "", 0};
    rc = sub_charset_convert(charset, in.data(), in.size(), &out, &len, policy, &replaced);
  } else {
    rc = iconv_convert(name, in.data(), in.size(), &out, &len, policy, &replaced);
  }
  conversion c{rc, rc == 0 ? std::string(out, len) : "", replaced};
  free(out);
  return c;
}

std::vector<std::string> lines(const std::string &s) {
  std::vector<std::string> v;
  size_t start = 0;
  for (size_t nl; (nl = s.find('\n', start)) != std::string::npos; start = nl + 1)
    v.push_back(s.substr(start, nl - start));
  v.push_back(s.substr(start));
  return v;
}

// Converts the sequences, each followed by a newline (which every sequence
// returns to), both ways; on a difference names the first sequence that
// converts differently.
void expect_same(const char *name, const std::vector<std::string> &sequences) {
  std::string in;
  for (const std::string &s : sequences) in += s + "\n";
  conversion builtin = run(true, name, in, SUB_ICONV_REPLACE), platform = run(false, name, in, SUB_ICONV_REPLACE);
  ASSERT_EQ(builtin.rc, 0) << name;
  ASSERT_EQ(platform.rc, 0) << name;
  if (builtin == platform) return;
  std::vector<std::string> a = lines(builtin.text), b = lines(platform.text);
  for (size_t i = 0; i < sequences.size() && i < a.size() && i < b.size(); i++)
    ASSERT_EQ(a[i], b[i]) << name << ": sequence " << ::testing::PrintToString(sequences[i]);
  FAIL() << name << ": the conversions differ (" << builtin.replaced << " and " << platform.replaced << " replaced)";
}

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

std::vector<const char *> single_byte_names() {
  std::vector<const char *> v;
  for (size_t i = 0; i < kSingleBytePageCount; i++) v.push_back(kSingleBytePages[i].names[0]);
  return v;
}

std::vector<const char *> multibyte_names() {
  std::vector<const char *> v;
  for (size_t i = 0; i < kMultibyteTableCount; i++) v.push_back(kMultibyteTables[i].names[0]);
  return v;
}

const multibyte_table &table_of(const char *name) {
  sub_charset charset;
  EXPECT_TRUE(sub_charset_find(name, &charset));
  return *static_cast<const multibyte_table *>(charset.table);
}

// A two-byte sequence glibc reads whole before calling it invalid, after which
// it loses the byte that follows (see WholeInvalidSequenceKeepsTheNextByte).
bool is_invalid_whole(const multibyte_table &t, const std::string &pair) {
  auto lead = static_cast<unsigned char>(pair[0]), trail = static_cast<unsigned char>(pair[1]);
  if (t.single[lead] != kLead || lead == t.third_lead || (t.four && trail >= 0x30 && trail <= 0x39)) return false;
  const multibyte_row &row = t.rows[lead - 0x80];
  return trail >= row.lo && trail <= row.hi && kPool[row.offset + trail - row.lo] == kInvalidWhole;
}

// Every name and alias is one glibc opens.
TEST(CharsetCompare, EveryNameIsOneIconvKnows) {
  for (size_t i = 0; i < kSingleBytePageCount + kMultibyteTableCount; i++) {
    const char *const *names =
        i < kSingleBytePageCount ? kSingleBytePages[i].names : kMultibyteTables[i - kSingleBytePageCount].names;
    for (; *names; names++) EXPECT_EQ(run(false, *names, "a", SUB_ICONV_STRICT).rc, 0) << *names;
  }
}

TEST(CharsetCompare, EveryByteAndPairOfSingleBytePages) {
  for (const char *name : single_byte_names()) {
    std::vector<std::string> pairs;
    for (int a = 0; a < 256; a++) {
      std::string one = bytes({'x', a, 'y'});
      EXPECT_EQ(run(true, name, one, SUB_ICONV_STRICT), run(false, name, one, SUB_ICONV_STRICT)) << name << " " << a;
      // Pairs show the pages that compose a letter with the mark after it.
      for (int b = 0; b < 256; b++)
        if (a != '\n' && b != '\n') pairs.push_back(bytes({a, b}));
    }
    expect_same(name, pairs);
  }
}

TEST(CharsetCompare, EveryPairAfterEveryByteOfMultibyteEncodings) {
  for (const char *name : multibyte_names()) {
    const multibyte_table &table = table_of(name);
    std::vector<std::string> pairs, cut;
    for (int lead = 0x80; lead < 256; lead++) {
      cut.push_back(bytes({lead}));
      for (int trail = 0; trail < 256; trail++) {
        std::string pair = bytes({lead, trail});
        if (trail != '\n' && !is_invalid_whole(table, pair)) pairs.push_back(pair);
      }
    }
    expect_same(name, pairs);
    for (const std::string &c : cut) {
      std::string at_end = "a" + c;
      EXPECT_EQ(run(true, name, at_end, SUB_ICONV_REPLACE), run(false, name, at_end, SUB_ICONV_REPLACE))
          << name << " " << ::testing::PrintToString(at_end);
    }
  }
}

TEST(CharsetCompare, WholeInvalidSequenceKeepsTheNextByte) {
  const std::string replaced = "\xEF\xBF\xBD";
  size_t found = 0;
  for (const char *name : multibyte_names()) {
    const multibyte_table &table = table_of(name);
    for (int lead = 0x80; lead < 256; lead++)
      for (int trail = 0; trail < 256; trail++) {
        std::string pair = bytes({lead, trail});
        if (!is_invalid_whole(table, pair)) continue;
        found++;
        EXPECT_EQ(run(true, name, pair + "ab", SUB_ICONV_REPLACE), (conversion{0, replaced + "ab", 1}));
        EXPECT_EQ(run(false, name, pair + "ab", SUB_ICONV_REPLACE), (conversion{0, replaced + "b", 1}));
      }
  }
  EXPECT_EQ(found, 1u);  // UHC's A2 E8
}

TEST(CharsetCompare, EucJpThreeByteSequences) {
  std::vector<std::string> triples, cut;
  for (int second = 0; second < 256; second++) {
    cut.push_back(bytes({0x8F, second}));
    for (int third = 0; third < 256; third++)
      if (second != '\n' && third != '\n') triples.push_back(bytes({0x8F, second, third}));
  }
  expect_same("EUC-JP", triples);
  for (const std::string &c : cut)
    EXPECT_EQ(run(true, "EUC-JP", c, SUB_ICONV_REPLACE), run(false, "EUC-JP", c, SUB_ICONV_REPLACE))
        << ::testing::PrintToString(c);
}

// All 1.6 million sequences of four bytes in range, a sample of those with a
// third or fourth byte out of range, and two and three bytes cut by the end.
TEST(CharsetCompare, Gb18030FourByteSpace) {
  std::vector<std::string> fours, cut;
  for (int b1 = 0x81; b1 <= 0xFE; b1++)
    for (int b2 = 0x30; b2 <= 0x39; b2++) {
      cut.push_back(bytes({b1, b2}));
      for (int b3 = 0x81; b3 <= 0xFE; b3++)
        for (int b4 = 0x30; b4 <= 0x39; b4++) fours.push_back(bytes({b1, b2, b3, b4}));
      for (int other : {0x00, 0x30, 0x40, 0x80, 0xFF}) {
        fours.push_back(bytes({b1, b2, other, 0x30}));
        fours.push_back(bytes({b1, b2, 0x81, other}));
        cut.push_back(bytes({b1, b2, other}));
      }
    }
  expect_same("GB18030", fours);
  for (const std::string &c : cut)
    EXPECT_EQ(run(true, "GB18030", c, SUB_ICONV_REPLACE), run(false, "GB18030", c, SUB_ICONV_REPLACE))
        << ::testing::PrintToString(c);
}

TEST(CharsetCompare, EveryUtf16CodeUnitAndSurrogatePairs) {
  for (bool big_endian : {false, true}) {
    const char *name = big_endian ? "UTF-16BE" : "UTF-16LE";
    auto unit = [big_endian](unsigned u) {
      return big_endian ? bytes({static_cast<int>(u >> 8), static_cast<int>(u & 0xFF)})
                        : bytes({static_cast<int>(u & 0xFF), static_cast<int>(u >> 8)});
    };
    std::string all;
    for (unsigned u = 0; u < 0x10000; u++) all += unit(u) + unit('\n');
    for (unsigned hi : {0xD800u, 0xDBFFu})
      for (unsigned lo : {0xDC00u, 0xDFFFu, 0xD800u, 0x41u}) all += unit(hi) + unit(lo);
    for (sub_iconv_policy policy : {SUB_ICONV_REPLACE, SUB_ICONV_STRICT}) {
      EXPECT_EQ(run(true, name, all, policy), run(false, name, all, policy)) << name;
      for (const std::string &end : {unit(0xD800), unit(0xD800) + "x", std::string("x")})
        EXPECT_EQ(run(true, name, "ab" + end, policy), run(false, name, "ab" + end, policy)) << name;
    }
  }
}

TEST(CharsetCompare, Utf32AroundEveryLimit) {
  for (const char *name : {"UTF-32LE", "UTF-32BE", "UTF-32"}) {
    bool big_endian = std::string(name) == "UTF-32BE";
    std::string in;
    for (unsigned u :
         {0x0u,    0x41u,   0x7Fu,   0x80u,   0x7FFu,   0x800u,    0xD7FFu,   0xD800u,     0xDBFFu,     0xDC00u,
          0xDFFFu, 0xE000u, 0xFFFDu, 0xFFFFu, 0x10000u, 0x10FFFFu, 0x110000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
      for (int k = 0; k < 4; k++) {
        int shift = big_endian ? 24 - 8 * k : 8 * k;
        in += static_cast<char>((u >> shift) & 0xFF);
      }
    }
    for (const std::string &tail : {std::string(), std::string("a"), std::string("ab"), std::string("abc")})
      for (sub_iconv_policy policy : {SUB_ICONV_REPLACE, SUB_ICONV_STRICT})
        EXPECT_EQ(run(true, name, in + tail, policy), run(false, name, in + tail, policy)) << name << tail.size();
  }
}

// Byte-order marks where the name asks for one to be looked for.
TEST(CharsetCompare, ByteOrderMarksOfUtf16AndUtf32) {
  const std::string cases[] = {std::string("\xFF\xFEh\0", 4), std::string("\xFE\xFF\0h", 4), std::string("h\0i\0", 4),
                               std::string("\xFF\xFE\0\0h\0\0\0", 8), std::string("\0\0\xFE\xFF\0\0\0h", 8),
                               std::string("\xFF", 1),
                               // glibc looks for a mark again after an invalid sequence
                               std::string("A\0\0\xDC\xFE\xFF\0A\0\xDC\xFF\xFE\0A", 14),
                               std::string("\0\xDC\xFF\xFE"
                                           "A\0\xFF\xFE",
                                           8),
                               std::string("A\0\0\0\0\0\0\x01\0\0\xFE\xFF\0\0\0A", 16)};
  for (const char *name : {"UTF-16", "UTF-32", "UTF-16LE", "UTF-32BE"})
    for (const std::string &in : cases)
      EXPECT_EQ(run(true, name, in, SUB_ICONV_REPLACE), run(false, name, in, SUB_ICONV_REPLACE))
          << name << " " << ::testing::PrintToString(in);
}

// The output is allocated at the size the bound counts: exactly the text's
// length on a page that does not compose (an undefined byte counted as its
// U+FFFD), never less on one that does or in UTF-16. Blocks of eight bytes of
// one kind (ASCII, 80-BF, C0-FF, mixed) take each of the counting paths.
TEST(CharsetCompare, OutputBoundsCountTheText) {
  unsigned state = 7;
  auto next = [&state](unsigned bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % bound;
  };
  std::string in;
  for (int block = 0; block < 4000; block++) {
    unsigned kind = next(4);
    for (int k = 0; k < 8; k++) {
      unsigned b = kind == 0 ? next(0x80) : kind == 1 ? 0x80 + next(0x40) : kind == 2 ? 0xC0 + next(0x40) : next(256);
      in += static_cast<char>(b);
    }
  }
  in += "\xC0\x81z";  // a tail shorter than a block
  const auto *bytes = reinterpret_cast<const unsigned char *>(in.data());
  for (size_t i = 0; i < kSingleBytePageCount; i++) {
    const single_byte_page &page = kSingleBytePages[i];
    conversion text = run(true, page.names[0], in, SUB_ICONV_REPLACE);
    size_t bound = sub_single_byte_bound(page, bytes, in.size());
    if (page.composition_count)
      EXPECT_GE(bound, text.text.size()) << page.names[0];
    else
      EXPECT_EQ(bound, text.text.size()) << page.names[0];
  }
  for (bool big_endian : {false, true}) {
    conversion text = run(true, big_endian ? "UTF-16BE" : "UTF-16LE", in, SUB_ICONV_REPLACE);
    EXPECT_GE(sub_utf16_bound(big_endian, bytes, in.size()), text.text.size()) << big_endian;
  }
}

// Strings of bytes drawn from where each encoding's sequences begin and end,
// cut anywhere, under both policies.
TEST(CharsetCompare, RandomStrings) {
  unsigned state = 2024;
  auto next = [&state](unsigned bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % bound;
  };
  const unsigned char interesting[] = {0x00, 0x0A, 0x30, 0x39, 0x40, 0x41, 0x5C, 0x7E, 0x7F, 0x80, 0x81, 0x8E,
                                       0x8F, 0x9F, 0xA0, 0xA1, 0xA2, 0xC8, 0xDF, 0xE0, 0xE8, 0xFC, 0xFE, 0xFF};
  std::vector<const char *> names = single_byte_names();
  for (const char *name : multibyte_names()) names.push_back(name);
  for (const char *name : {"UTF-16", "UTF-16LE", "UTF-16BE", "UTF-32", "UTF-32LE", "UTF-32BE"}) names.push_back(name);
  for (const char *name : names) {
    for (int round = 0; round < 400; round++) {
      std::string s;
      size_t n = next(24);
      for (size_t k = 0; k < n; k++)
        s += static_cast<char>(next(3) ? interesting[next(sizeof interesting)] : next(256));
      if (std::string(name) == "UHC") {
        size_t at = s.find("\xA2\xE8");
        if (at != std::string::npos) s[at] = 'a';  // the sequence glibc loses a byte after
      }
      for (sub_iconv_policy policy : {SUB_ICONV_REPLACE, SUB_ICONV_STRICT})
        ASSERT_EQ(run(true, name, s, policy), run(false, name, s, policy))
            << name << " " << ::testing::PrintToString(s) << (policy == SUB_ICONV_STRICT ? " strict" : "");
    }
  }
}

}  // namespace
