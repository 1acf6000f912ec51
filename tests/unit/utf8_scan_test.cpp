// The whole-text UTF-8 check, every way this build and processor offer,
// held against the sequence-by-sequence reading of utf8.h.
#include "sub_util/utf8_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sub_util/utf8.h"

namespace {

bool reference_valid(const std::string &s) {
  const auto *p = reinterpret_cast<const unsigned char *>(s.data());
  for (size_t i = 0; i < s.size();) {
    size_t bad = 0, n = sub_utf8_sequence(p + i, s.size() - i, &bad);
    if (!n) return false;
    i += n;
  }
  return true;
}

const std::vector<sub_utf8_validator> &validators() {
  static const std::vector<sub_utf8_validator> all = [] {
    size_t count = 0;
    const sub_utf8_validator *list = sub_utf8_validators(&count);
    return std::vector<sub_utf8_validator>(list, list + count);
  }();
  return all;
}

// The verdict of every way, with and without the copy, each held to the
// expected one; the copy must hold every byte, whatever the verdict, and a
// valid text's copy must tell whether it holds a 0 byte. The text and the
// copy have buffers of their own size, so that a read or write past either
// end is one for the sanitizers to see.
void expect_verdict(const std::string &s, bool expected, const char *what, size_t at = 0) {
  std::vector<unsigned char> bytes(s.begin(), s.end());
  const bool nul_free = s.find('\0') == std::string::npos;
  for (const sub_utf8_validator &v : validators()) {
    ASSERT_EQ(v.valid(bytes.data(), bytes.size()), expected)
        << v.name << ": " << what << " at byte " << at << " in " << ::testing::PrintToString(s);
    std::vector<unsigned char> copy(bytes.size(), 0xAA);
    bool said_nul_free = !nul_free;
    ASSERT_EQ(v.copy_valid(copy.data(), bytes.data(), bytes.size(), &said_nul_free), expected)
        << v.name << " copying: " << what << " at byte " << at << " in " << ::testing::PrintToString(s);
    ASSERT_EQ(copy, bytes) << v.name << " copying: " << what << " at byte " << at;
    if (expected) {
      ASSERT_EQ(said_nul_free, nul_free) << v.name << " copying: " << what << " at byte " << at;
    }
  }
  ASSERT_EQ(sub_utf8_valid(bytes.data(), bytes.size()), expected) << what << " at byte " << at;
}

struct sequence_case {
  const char *bytes;
  bool valid;
  const char *what;
};

constexpr sequence_case kSequences[] = {
    {"A", true, "ASCII"},
    {"\x7F", true, "the last ASCII byte"},
    {"\xC2\x80", true, "the first two-byte sequence"},
    {"\xDF\xBF", true, "the last two-byte sequence"},
    {"\xC3\xA9", true, "a Latin letter"},
    {"\xE0\xA0\x80", true, "the first three-byte sequence"},
    {"\xE5\xAD\x97", true, "a CJK character"},
    {"\xED\x9F\xBF", true, "the code point before the surrogates"},
    {"\xEE\x80\x80", true, "the code point after the surrogates"},
    {"\xEF\xBF\xBF", true, "the last three-byte sequence"},
    {"\xF0\x90\x80\x80", true, "the first four-byte sequence"},
    {"\xF0\x9F\x98\x80", true, "an emoji"},
    {"\xF4\x8F\xBF\xBF", true, "U+10FFFF"},
    {"\x80", false, "a stray continuation byte"},
    {"\xBF", false, "the last continuation byte, stray"},
    {"\xC3\xA9\xA9", false, "one continuation byte too many"},
    {"\xC0\x80", false, "an overlong two-byte NUL"},
    {"\xC1\xBF", false, "an overlong two-byte form"},
    {"\xE0\x80\x80", false, "an overlong three-byte NUL"},
    {"\xE0\x9F\xBF", false, "the last overlong three-byte form"},
    {"\xF0\x80\x80\x80", false, "an overlong four-byte NUL"},
    {"\xF0\x8F\xBF\xBF", false, "the last overlong four-byte form"},
    {"\xED\xA0\x80", false, "the first surrogate"},
    {"\xED\xBF\xBF", false, "the last surrogate"},
    {"\xF4\x90\x80\x80", false, "the code point after U+10FFFF"},
    {"\xF5\x80\x80\x80", false, "an F5 lead"},
    {"\xF7\xBF\xBF\xBF", false, "an F7 lead"},
    {"\xF8\x88\x80\x80\x80", false, "an F8 lead"},
    {"\xFF", false, "an FF byte"},
    {"\xC3", false, "a two-byte sequence without its continuation"},
    {"\xC3\x41", false, "a two-byte lead before ASCII"},
    {"\xC3\xC3\xA9", false, "a two-byte lead before a lead"},
    {"\xE2\x82", false, "a three-byte sequence cut after two"},
    {"\xE2\x41\x41", false, "a three-byte lead before ASCII"},
    {"\xE2\x82\x41", false, "a three-byte sequence whose third byte is ASCII"},
    {"\xF0\x9F\x98", false, "a four-byte sequence cut after three"},
    {"\xF0\x9F\x98\x41", false, "a four-byte sequence whose fourth byte is ASCII"},
    {"\xF0\x9F\x41\x80", false, "a four-byte sequence whose third byte is ASCII"},
};

// Each sequence at every place around the first 16, 32 and 64-byte edges,
// among ASCII and among other non-ASCII text, with the text going on after
// it or ending with it (a sequence cut off by the end of the text).
TEST(Utf8Scan, EachSequenceAtEveryPlaceOfTheBlocks) {
  for (const char *filler : {"a", "\xC3\xA9"}) {
    for (const sequence_case &c : kSequences) {
      for (size_t at = 0; at < 140; at++) {
        std::string before;
        while (before.size() + strlen(filler) <= at) before += filler;
        before.resize(at, 'a');
        std::string s = before + c.bytes;
        expect_verdict(s, c.valid, c.what, at);
        expect_verdict(s + filler + std::string(70, 'b'), c.valid, c.what, at);
      }
    }
  }
}

// A 0 byte at every place around the 16, 32 and 64-byte edges and in the
// last, partial chunk, in ASCII and in other text, is told by the copy; the
// zero-filled tail the check reads past a text's end is not.
TEST(Utf8Scan, TheCopyTellsOfEveryZeroByte) {
  for (const char *filler : {"a", "\xC3\xA9"}) {
    for (size_t len : {1u, 63u, 64u, 65u, 100u, 130u}) {
      std::string text;
      while (text.size() + strlen(filler) <= len) text += filler;
      text.resize(len, 'a');
      expect_verdict(text, true, "no 0 byte");
      for (size_t at = 0; at < len; at++) {
        std::string with_zero = text;
        with_zero[at] = '\0';
        expect_verdict(with_zero, reference_valid(with_zero), "a 0 byte", at);
      }
    }
  }
}

// Every 64-bit Arm processor has NEON: its way must be among those the
// tests here hold to the reference, and the one the decoder uses.
TEST(Utf8Scan, ArmHasItsNeonWay) {
#if defined(__aarch64__)
  ASSERT_FALSE(validators().empty());
  EXPECT_STREQ(validators().back().name, "neon");
#else
  GTEST_SKIP() << "not a 64-bit Arm build";
#endif
}

TEST(Utf8Scan, EmptyAndAsciiTexts) {
  expect_verdict("", true, "the empty text");
  for (size_t n : {1u, 15u, 16u, 17u, 63u, 64u, 65u, 200u}) expect_verdict(std::string(n, 'x'), true, "ASCII");
}

// Every pair of bytes, and every lead from E0 up with every second byte
// and a few third and fourth bytes of each kind, placed across a 32 and a
// 64-byte edge and at the very end, decided as the reference decides.
TEST(Utf8Scan, EveryByteCombinationAsTheReference) {
  const unsigned char third[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xE0, 0xF0, 0xFF};
  const unsigned char fourth[] = {0x41, 0x80, 0xBF, 0xC0};
  std::vector<std::string> combos;
  for (int a = 0; a < 256; a++) {
    for (int b = 0; b < 256; b++) {
      std::string pair{static_cast<char>(a), static_cast<char>(b)};
      combos.push_back(pair);
      if (a < 0xE0) continue;
      for (unsigned char c : third) {
        combos.push_back(pair + static_cast<char>(c));
        if (a >= 0xF0 && (c == 0x41 || c == 0x80 || c == 0x90 || c == 0xBF || c == 0xC0))
          for (unsigned char d : fourth) combos.push_back(pair + static_cast<char>(c) + static_cast<char>(d));
      }
    }
  }
  for (const std::string &combo : combos) {
    for (size_t at : {30u, 62u}) {
      std::string s = std::string(at, 'a') + combo;
      expect_verdict(s, reference_valid(s), "a combination", at);
    }
    std::string s = "\xC3\xA9" + combo + "a";
    expect_verdict(s, reference_valid(s), "a short text");
  }
}

// Mostly well-formed text in random pieces, now and then with a fault, at
// every length up to a few blocks.
TEST(Utf8Scan, RandomTextsAsTheReference) {
  const char *const pieces[] = {"a",        "Hello, world ", "\xC3\xA9", "\xE5\xAD\x97", "\xF0\x9F\x98\x80", "\n",
                                "\xC0\x80", "\xED\xA0\x80",  "\x80",     "\xF4\x90",     "\xE2\x82",         "\xFF"};
  unsigned seed = 2026;
  auto next = [&seed](unsigned bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % bound;
  };
  for (int round = 0; round < 20000; round++) {
    std::string s;
    size_t target = next(300);
    bool clean = next(2) == 0;
    while (s.size() < target) s += pieces[next(clean ? 6 : 12)];
    expect_verdict(s, reference_valid(s), "random text", static_cast<size_t>(round));
  }
}

}  // namespace
