// Named legacy encodings, UTF-16 and UTF-32, seen through sub_parse: one
// SubRip cue in each encoding family, the names hosts use for them, and the
// faults of the earlier decoding (UTF-32 marks, stray bytes taken silently,
// bytes lost around an invalid sequence).
#include <gtest/gtest.h>

#include "test_support.h"

namespace {

std::string srt(const std::string &line) { return "1\n00:00:01,000 --> 00:00:02,000\n" + line + "\n"; }

std::string hex(const char *pairs) {
  std::string s;
  for (const char *p = pairs; p[0] && p[1]; p += p[2] == ' ' ? 3 : 2)
    s += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
  return s;
}

// The code points as UTF-16 (width 2, BMP only) or UTF-32 code units.
std::string units(const std::u32string &text, size_t width, bool big_endian) {
  std::string s;
  for (char32_t cp : text)
    for (size_t k = 0; k < width; k++) s += static_cast<char>(cp >> (8 * (big_endian ? width - 1 - k : k)));
  return s;
}

struct family_case {
  const char *encoding;
  const char *bytes;  // the cue's line, in hex
  const char *line;   // what sub_cue_line gives
};

const family_case kFamilies[] = {
    {"windows-1251", "cf f0 e8 e2 e5 f2 2c 20 ec e8 f0", "Привет, мир"},
    {"cp1252", "43 61 66 e9 20 63 72 e8 6d 65", "Café crème"},
    {"ISO-8859-7", "ca e1 eb e7 ec dd f1 e1", "Καλημέρα"},
    {"iso-8859-15", "50 72 69 78 20 35 20 a4", "Prix 5 €"},
    {"KOI8-R", "f3 d0 c1 d3 c9 c2 cf", "Спасибо"},
    {"cp437", "c9 cd bb 20 ab", "╔═╗ ½"},
    {"macintosh", "82 61 20 76 61 20 b0", "Ça va ∞"},
    {"windows-1256", "e3 d1 cd c8 c7", "مرحبا"},
    {"windows-1258", "54 69 ea ec 6e 67 20 56 69 ea f2 74", "Tiếng Việt"},  // letters composed with their marks
    {"windows-1255", "f9 ec e5 ed 20 e0 c7", "שלום \uFB2E"},                // alef with patah, composed
    {"gbk", "c4 e3 ba c3 a3 ac ca c0 bd e7", "你好，世界"},
    {"cp936", "80 20 c4 e3", "€ 你"},
    {"GB18030", "81 30 84 36 20 94 39 fc 36 20 c4 e3", "¥ 😀 你"},
    {"gb2312", "d6 d0 ce c4 d7 d6 c4 bb", "中文字幕"},
    {"big5", "c1 63 c5 e9 a4 a4 a4 e5", "繁體中文"},
    {"big5-hkscs", "ad bb b4 e4 20 88 62 20 8b fa", "香港 Ê̄ 𠂇"},
    {"shift_jis", "82 b1 82 f1 82 c9 82 bf 82 cd", "こんにちは"},
    {"windows-31j", "87 40 b1 81 60", "①ｱ～"},
    {"euc-jp", "c6 fc cb dc b8 ec 20 8f b0 a1", "日本語 丂"},
    {"euc-kr", "be c8 b3 e7 c7 cf bc bc bf e4", "안녕하세요"},
    {"cp949", "8c 63 b9 e6 b0 a2 c7 cf", "똠방각하"},
    {"UTF-16LE", "48 00 e9 00 3d d8 00 de", "Hé😀"},
    {"utf-16be", "00 48 00 e9 d8 3d de 00", "Hé😀"},
    {"UTF-32LE", "48 00 00 00 00 f6 01 00", "H😀"},
    {"utf-32be", "00 00 00 48 00 01 f6 00", "H😀"},
};

TEST(Charset, OneCueInEachFamily) {
  for (const family_case &c : kFamilies) {
    std::string name = c.encoding;
    if (name.find("16") != std::string::npos || name.find("32") != std::string::npos) continue;  // see below
    std::string text = srt(hex(c.bytes));
    ASSERT_EQ(subtest::parse(text, SUB_FORMAT_AUTO, c.encoding), SUB_OK) << c.encoding;
    EXPECT_STREQ(sub_cue_line(0, 0), c.line) << c.encoding;
    EXPECT_EQ(sub_warning_count(), 0) << c.encoding;
  }
}

// The whole file in UTF-16 or UTF-32, named.
TEST(Charset, WholeFileInUtf16AndUtf32) {
  for (const family_case &c : kFamilies) {
    std::string name = c.encoding;
    size_t width = name.find("32") != std::string::npos ? 4 : name.find("16") != std::string::npos ? 2 : 0;
    if (!width) continue;
    bool big_endian = name.find("be") != std::string::npos || name.find("BE") != std::string::npos;
    std::string text = units(U"1\n00:00:01,000 --> 00:00:02,000\n", width, big_endian) + hex(c.bytes) +
                       units(U"\n", width, big_endian);
    ASSERT_EQ(subtest::parse(text, SUB_FORMAT_AUTO, c.encoding), SUB_OK) << c.encoding;
    EXPECT_STREQ(sub_cue_line(0, 0), c.line) << c.encoding;
    EXPECT_EQ(sub_warning_count(), 0) << c.encoding;
  }
}

// The names and aliases of glibc's iconv, in any case.
TEST(Charset, NamesAndAliasesInAnyCase) {
  const struct {
    const char *names;  // space-separated
    const char *bytes;
    const char *line;
  } cases[] = {
      {"windows-1251 CP1251 cp1251 MS-CYRL", "cf f0 e8 e2 e5 f2", "Привет"},
      {"latin1 ISO_8859-1 iso-8859-1 l1 ISO8859-1 IBM819 8859_1", "e9", "é"},
      {"sjis shift-jis SHIFT_JIS ms_kanji csShiftJIS", "82 a0", "あ"},
      {"euc-kr EUCKR cseuckr", "be c8", "안"},
      {"uhc cp949 MSCP949", "8c 63", "똠"},
      {"gb2312 EUC-CN euccn csgb2312 cn-gb", "d6 d0", "中"},
      {"big5 BIG-5 big-five cn-big5 cp950", "a4 a4", "中"},
      {"ujis eucjp euc-jp", "c6 fc", "日"},
      {"koi8-u KOI8U", "a4", "є"},
      {"cp866 IBM866 866", "8f", "П"},
      {"windows-874 cp874 ibm874", "a1", "ก"},
      {"latin-9 ISO-8859-15 iso_8859-15", "a4", "€"},
  };
  for (const auto &c : cases) {
    std::string names = c.names;
    for (size_t start = 0, end; start < names.size(); start = end + 1) {
      end = names.find(' ', start);
      if (end == std::string::npos) end = names.size();
      std::string name = names.substr(start, end - start);
      ASSERT_EQ(subtest::parse(srt(hex(c.bytes)), SUB_FORMAT_AUTO, name.c_str()), SUB_OK) << name;
      EXPECT_STREQ(sub_cue_line(0, 0), c.line) << name;
    }
  }
}

// Windows-1252 leaves 81, 8D, 8F, 90 and 9D undefined: named, each becomes
// U+FFFD with a warning; found by the automatic fallback, the text is
// ISO-8859-1.
TEST(Charset, UndefinedWindows1252Bytes) {
  for (const char *b : {"81", "8d", "8f", "90", "9d"}) {
    const std::string byte = hex(b);
    std::string named = "a";
    named.append(byte).append("b");
    ASSERT_EQ(subtest::parse(srt(named), SUB_FORMAT_AUTO, "windows-1252"), SUB_OK) << b;
    EXPECT_STREQ(sub_cue_line(0, 0),
                 "a\xEF\xBF\xBD"
                 "b")
        << b;
    EXPECT_EQ(subtest::warnings(),
              std::vector<std::string>{"encoding: replaced 1 invalid sequence in CP1252 with U+FFFD"});
    std::string legacy;
    for (int k = 0; k < 8; k++) legacy += "\xE9t\xE9 ";  // "été" eight times
    legacy.append(byte);
    legacy = srt(legacy);
    ASSERT_EQ(subtest::parse(legacy), SUB_OK) << b;
    EXPECT_EQ(subtest::warnings(), std::vector<std::string>{"encoding: fell back to ISO-8859-1"});
    std::string latin1;
    for (int k = 0; k < 8; k++) latin1 += "\xC3\xA9t\xC3\xA9 ";
    latin1.append("\xC2").append(byte);
    EXPECT_EQ(sub_cue_line(0, 0), latin1) << b;
  }
}

// A file that starts with a UTF-32 byte-order mark is read as UTF-32, not as
// UTF-16 after a little-endian mark (which gave no cues at all).
TEST(Charset, Utf32ByteOrderMarks) {
  for (bool big_endian : {false, true}) {
    std::string text = units(U"\uFEFF1\n00:00:01,000 --> 00:00:02,000\nGr\u00FC\u00DFe\n", 4, big_endian);
    ASSERT_EQ(subtest::parse(text), SUB_OK) << big_endian;
    ASSERT_EQ(sub_cue_count(), 1);
    EXPECT_STREQ(sub_cue_line(0, 0), "Grüße");
    EXPECT_EQ(sub_warning_count(), 0);
  }
}

// Text taken as UTF-8 in spite of a few invalid sequences keeps them as they
// are, and says so.
TEST(Charset, KeptInvalidUtf8IsReported) {
  ASSERT_EQ(subtest::parse(srt("Price: \xA3"
                               "5,000")),
            SUB_OK);
  EXPECT_STREQ(sub_cue_line(0, 0),
               "Price: \xA3"
               "5,000");
  EXPECT_EQ(subtest::warnings(), std::vector<std::string>{"encoding: kept 1 invalid UTF-8 sequence unchanged"});
  ASSERT_EQ(subtest::parse(srt("\xA3 1, \xA3 2, \xA3 3")), SUB_OK);
  EXPECT_EQ(subtest::warnings(), std::vector<std::string>{"encoding: kept 3 invalid UTF-8 sequences unchanged"});
  ASSERT_EQ(subtest::parse(srt("\xC2\xA3 5")), SUB_OK);
  EXPECT_EQ(sub_warning_count(), 0);
}

// Nothing around an invalid sequence is lost: the letter Windows-1258 holds
// back to compose with a mark, the byte after UHC's A2 E8 (a sequence read
// whole before it is called invalid), and the UTF-32 code units after an
// invalid one (stepping over one byte put every later unit out of step).
TEST(Charset, NothingLostAroundAnInvalidSequence) {
  const struct {
    const char *encoding;
    std::string line;
    const char *expected;
  } cases[] = {
      {"windows-1258", "Ti\xEA\x81", "Ti\xC3\xAA\xEF\xBF\xBD"},
      {"windows-1255", "\xE0\x81", "\xD7\x90\xEF\xBF\xBD"},
      {"uhc",
       "\xA2\xE8"
       "ab",
       "\xEF\xBF\xBD"
       "ab"},
  };
  for (const auto &c : cases) {
    ASSERT_EQ(subtest::parse(srt(c.line), SUB_FORMAT_AUTO, c.encoding), SUB_OK) << c.encoding;
    EXPECT_STREQ(sub_cue_line(0, 0), c.expected) << c.encoding;
    EXPECT_EQ(subtest::warnings().size(), 1u) << c.encoding;
  }
  std::string text = units(
      U"1\n00:00:01,000 --> 00:00:02,000\nA\U0010FFFF"
      "B\n",
      4, false);
  text[text.size() - 10] = '\x11';  // U+10FFFF becomes 110000, beyond Unicode
  ASSERT_EQ(subtest::parse(text, SUB_FORMAT_AUTO, "UTF-32LE"), SUB_OK);
  EXPECT_STREQ(sub_cue_line(0, 0),
               "A\xEF\xBF\xBD"
               "B");
  EXPECT_EQ(subtest::warnings(),
            std::vector<std::string>{"encoding: replaced 1 invalid sequence in UTF-32LE with U+FFFD"});
}

}  // namespace
