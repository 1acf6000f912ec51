// Decoding of the host's bytes to UTF-8.
#include "sub_util/decode.h"

#include <gtest/gtest.h>
#include <sub.h>

#include <cstdlib>
#include <string>

#include "sub_util/state.h"

namespace {

// Each test sends bytes through the decoder and then reads the outcome from the shared state
// g_sub: the text, its length, the warnings and the error. That state outlives a test, so it is
// reset on both sides of each one, and again inside tests that need a fresh warning list or a null
// text. The closing test stands apart: it holds the invalid-sequence counter to a plain reference
// on generated texts.
class Decode : public ::testing::Test {
 protected:
  void SetUp() override { sub_state_reset(); }
  void TearDown() override { sub_state_reset(); }

  // A literal passed here ends at its first NUL, so UTF-16 input has to come as a std::string with
  // an explicit length.
  int decode(const std::string &bytes, const char *encoding = nullptr) {
    return sub_decode_to_utf8(bytes.data(), bytes.size(), encoding);
  }
  std::string text() const { return std::string(g_sub.text, g_sub.text_len); }
  // Two or more warnings also read as "(none)", so a match proves that the expected warning is the
  // only one.
  std::string warning() const { return g_sub.warning_count == 1 && g_sub.warnings[0] ? g_sub.warnings[0] : "(none)"; }
};

std::string strays(int n) {
  std::string s;
  for (int i = 0; i < n; i++) s += "a\x80";
  return s;
}

TEST_F(Decode, ValidUtf8IsCopiedUnchanged) {
  ASSERT_EQ(decode("h\xC3\xA9llo"), SUB_OK);
  EXPECT_EQ(text(), "h\xC3\xA9llo");
  EXPECT_EQ(g_sub.text[g_sub.text_len], '\0');
  EXPECT_EQ(g_sub.warning_count, 0);
}

TEST_F(Decode, Utf8NamesMeanNoConversion) {
  for (const char *name : {"UTF8", "Utf-8", "utf-8", "utf8"}) {
    ASSERT_EQ(decode("caf\xC3\xA9", name), SUB_OK) << name;
    EXPECT_EQ(text(), "caf\xC3\xA9") << name;
  }
}

TEST_F(Decode, SevenStraysStayUtf8EightMeanCp1252) {
  ASSERT_EQ(decode(strays(7)), SUB_OK);
  EXPECT_EQ(text(), strays(7));
  EXPECT_EQ(warning(), "encoding: kept 7 invalid UTF-8 sequences unchanged");
  // Without this reset the first warning could still be counted, and warning() accepts exactly
  // one.
  sub_state_reset();
  // Naming UTF-8 does not switch detection off: eight strays still turn the text into CP1252.
  ASSERT_EQ(decode(strays(8), "utf8"), SUB_OK);
  EXPECT_EQ(warning(), "encoding: auto-detected as CP1252 (invalid UTF-8)");
  EXPECT_EQ(text().substr(0, 4), "a\xE2\x82\xAC");  // 0x80 is the euro sign
}

TEST_F(Decode, InvalidSequenceCounting) {
  std::string runs;
  // E2 claims two followers and 0x41 is not a continuation byte, so each group of three counts
  // once: 8 groups, 8 invalid.
  for (int i = 0; i < 8; i++) runs += "\xE2\x41\x41";
  EXPECT_EQ(sub_utf8_count_invalid(reinterpret_cast<const unsigned char *>(runs.data()), runs.size(), 100), 8u);
  const char cut[] = "ok\xE2\x82";
  // The lead at index 2 needs bytes 3 and 4, but the length is 4, so the cut sequence counts once.
  EXPECT_EQ(sub_utf8_count_invalid(reinterpret_cast<const unsigned char *>(cut), 4, 100), 1u);
  const char overlong[] = "\xC0\x80\xF5\x80\x80\x80";
  // Only the shape is judged: C0 has its one continuation byte and F5 its three, so neither the
  // overlong form nor the out-of-range lead counts.
  EXPECT_EQ(sub_utf8_count_invalid(reinterpret_cast<const unsigned char *>(overlong), 6, 100), 0u);
}

TEST_F(Decode, ByteOrderMarks) {
  ASSERT_EQ(decode("\xEF\xBB\xBFhi \x80", "cp1251"), SUB_OK);
  // The mark wins over the name given: under cp1251 the byte 0x80 would have become a letter,
  // while here it is a single stray, kept as it is.
  EXPECT_EQ(text(), "hi \x80");
  ASSERT_EQ(decode(std::string("\xFF\xFEh\0i\0", 6), "cp1252"), SUB_OK);
  EXPECT_EQ(text(), "hi");
  ASSERT_EQ(decode(std::string("\xFE\xFF\0h\0i", 6)), SUB_OK);
  EXPECT_EQ(text(), "hi");
  ASSERT_EQ(decode("\xFF\xFE"), SUB_OK);
  EXPECT_EQ(text(), "");
}

TEST_F(Decode, NamedEncodings) {
  ASSERT_EQ(decode("\xcf\xf0\xe8\xe2\xe5\xf2", "Windows-1251"), SUB_OK);
  EXPECT_EQ(text(), "Привет");
  ASSERT_EQ(decode("\x82\xa0", "SJIS"), SUB_OK);
  EXPECT_EQ(text(), "あ");
  ASSERT_EQ(decode("\xc4\xe3", "CP936"), SUB_OK);
  EXPECT_EQ(text(), "你");
}

TEST_F(Decode, UnknownNameFailsWithTheHostsSpelling) {
  for (const char *name : {"utf-8x", "auto", "klingon"}) {
    // The text must be null after the failure, so nothing from the previous name may remain.
    sub_state_reset();
    EXPECT_EQ(decode("abc", name), SUB_ERR_ENCODING) << name;
    EXPECT_EQ(std::string(g_sub.error), std::string("iconv failed for encoding ") + name);
    EXPECT_EQ(g_sub.text, nullptr);
  }
}

// Names the built-in converter does not know reach iconv as the host spelled
// them: a stateful encoding only iconv reads, in any case, and a name with an
// iconv suffix.
TEST_F(Decode, OtherNamesGoToIconvAsSpelled) {
  sub_charset charset;
  for (const char *name : {"ISO-2022-JP", "iso-2022-jp", "TIS-620", "UCS-2LE", "cp1252//TRANSLIT", "no-such"})
    EXPECT_FALSE(sub_charset_find(name, &charset)) << name;
  for (const char *name : {"ISO-2022-JP", "iso-2022-jp"}) {
    sub_state_reset();
    // ESC $ B switches to two-byte characters, the pair 24 22 is one kana, and ESC ( B returns to
    // ASCII for the "!".
    ASSERT_EQ(decode("\x1B$B$\"\x1B(B!", name), SUB_OK) << name;
    EXPECT_EQ(text(), "\xE3\x81\x82!") << name;
  }
  sub_state_reset();
  ASSERT_EQ(decode("caf\xE9", "cp1252//TRANSLIT"), SUB_OK);
  EXPECT_EQ(text(), "caf\xC3\xA9");
}

// A named conversion goes on past a sequence it cannot convert, instead of
// dropping the rest of the file.
TEST_F(Decode, NamedConversionReplacesInvalidSequences) {
  ASSERT_EQ(decode("caf\xe9 \x81 and more \x90!", "cp1252"), SUB_OK);
  EXPECT_EQ(text(), "caf\xC3\xA9 \xEF\xBF\xBD and more \xEF\xBF\xBD!");
  EXPECT_EQ(warning(), "encoding: replaced 2 invalid sequences in CP1252 with U+FFFD");
}

TEST_F(Decode, Utf16WithLoneSurrogateAndOddTail) {
  // h, a lone high surrogate, i, then half a code unit.
  ASSERT_EQ(decode(std::string("\xFF\xFEh\0\x00\xD8i\0x", 9)), SUB_OK);
  // D800 is not followed by a low surrogate, so it alone is replaced and the i after it survives;
  // the single last byte gives the second U+FFFD.
  EXPECT_EQ(text(), "h\xEF\xBF\xBDi\xEF\xBF\xBD");
  EXPECT_EQ(warning(), "encoding: replaced 2 invalid sequences in UTF-16LE with U+FFFD");
}

// CP1252 leaves five bytes undefined; text with one of them is ISO-8859-1.
TEST_F(Decode, UndefinedCp1252ByteFallsBackToLatin1) {
  std::string text_in = strays(8) + "\x81 tail";
  ASSERT_EQ(decode(text_in), SUB_OK);
  EXPECT_EQ(warning(), "encoding: fell back to ISO-8859-1");
  // Seven bytes: 0x81 becomes the two bytes C2 81, and " tail" is five.
  EXPECT_EQ(text().substr(text().size() - 7), "\xC2\x81 tail");
}

TEST_F(Decode, IconvConvertContract) {
  char *out = nullptr;
  // Starting at 9 shows that the call itself writes the zero.
  size_t len = 0, replaced = 9;
  ASSERT_EQ(iconv_convert("ISO-8859-1", "\xe9", 1, &out, &len, SUB_ICONV_REPLACE, &replaced), 0);
  EXPECT_EQ(std::string(out, len), "\xC3\xA9");
  EXPECT_EQ(out[len], '\0');
  EXPECT_EQ(replaced, 0u);
  // The converted buffer belongs to the caller.
  free(out);
  out = nullptr;
  EXPECT_EQ(iconv_convert("no-such-encoding", "x", 1, &out, &len, SUB_ICONV_REPLACE, nullptr), SUB_ICONV_REFUSED);
  // The strict mode refuses the whole input for a byte that has no CP1252 meaning, and leaves out
  // null.
  EXPECT_EQ(iconv_convert("CP1252", "\x81", 1, &out, &len, SUB_ICONV_STRICT, nullptr), SUB_ICONV_REFUSED);
  EXPECT_EQ(out, nullptr);
}

}  // namespace

namespace {

// The plausibility count as the rules state it, one sequence at a time.
size_t reference_invalid_count(const std::string &s) {
  size_t invalid = 0, i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t follow = c >= 0xF8 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c < 0x80) {
      i++;
      continue;
    }
    if (follow == 0) {
      invalid++;
      i++;
      continue;
    }
    // A sequence that runs past the end counts once and ends the scan, whatever its remaining
    // bytes are.
    if (i + follow >= s.size()) return invalid + 1;
    for (size_t k = 1; k <= follow; k++) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
        invalid++;
        break;
      }
    }
    // The claimed length is skipped even after a bad follower, so a plain byte or a new lead
    // inside it is never examined by itself.
    i += follow + 1;
  }
  return invalid;
}

// Mostly well-formed text (so that the block test has to decide), with now
// and then a stray, cut or overlong byte, at every length around the 64-byte
// blocks.
TEST(InvalidCount, MatchesTheSequenceBySequenceCount) {
  const char *const pieces[] = {
      "a",    "Hello ", "\xC3\xA9", "\xE5\xAD\x97", "\xF0\x9F\x98\x80", "\xC0\x80", "\xF7\xBF\xBF\xBF",
      "\x80", "\xBF",   "\xF8",     "\xFF",         "\xE2\x82",         "\xC3",     "\n"};
  unsigned state = 12345;
  auto next = [&state](unsigned bound) {
    state = state * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so they are dropped; the fixed
    // seed makes a failure repeatable.
    return (state >> 8) % bound;
  };
  for (int round = 0; round < 20000; round++) {
    std::string s;
    size_t target = next(200);
    bool clean = next(2) == 0;
    while (s.size() < target) s += pieces[next(clean ? 5 : 14)];
    // The cut may fall inside a sequence, and the emptiness check keeps next() from dividing by
    // zero.
    if (next(4) == 0 && !s.empty()) s.resize(next(static_cast<unsigned>(s.size())));
    size_t expected = reference_invalid_count(s);
    // These texts stay below 210 bytes, so no count can reach 1000.
    ASSERT_EQ(sub_utf8_count_invalid(reinterpret_cast<const unsigned char *>(s.data()), s.size(), 1000), expected)
        << ::testing::PrintToString(s);
  }
}

}  // namespace
