// LRC lyrics through the public interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "test_support.h"

using subtest::cue;
using subtest::cues;
using subtest::parse;

namespace {

struct lrc_case {
  const char *name;
  std::string text;
  std::vector<cue> expected;
};

std::string many_tags(int count) {
  std::string s;
  for (int i = 1; i <= count; i++) s += "[00:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".00]";
  return s + "x";
}

std::vector<cue> one_second_apart(int count) {
  std::vector<cue> out;
  for (int i = 1; i <= count; i++) out.push_back({i * 1000, i == count ? i * 1000 + 3000 : (i + 1) * 1000, {"x"}});
  return out;
}

const lrc_case kCases[] = {
    {"metadata ignored, next entry ends a cue",
     "[ti:Song]\n[00:12.34]Hello\n[00:15.00]World\n",
     {{12340, 15000, {"Hello"}}, {15000, 18000, {"World"}}}},
    {"two tags on one line", "[00:01.00][00:05.00]Chorus", {{1000, 5000, {"Chorus"}}, {5000, 8000, {"Chorus"}}}},
    {"seconds truncated in double precision", "[00:02.01]x", {{2009, 5009, {"x"}}}},
    {"fraction of any length", "[01:02.5]a\n[1:3.123456]b", {{62500, 63123, {"a"}}, {63123, 66123, {"b"}}}},
    {"offset makes lyrics earlier", "[00:10.00]A\n[offset:500]", {{9500, 12500, {"A"}}}},
    {"negative offset", "[offset:-500]\n[00:10.00]A", {{10500, 13500, {"A"}}}},
    {"offset key case-insensitive", "[Offset:500]\n[00:10.00]A", {{9500, 12500, {"A"}}}},
    {"spaced offset key is no offset", "[offset :500]\n[00:10.00]A", {{10000, 13000, {"A"}}}},
    {"later offset wins", "[offset:100]\n[00:10.00]A\n[offset:300]", {{9700, 12700, {"A"}}}},
    {"offset may leave a negative start", "[offset:500]\n[00:00.10]A", {{-400, 2600, {"A"}}}},
    {"negative time tag is no time tag", "[-00:06.84]A\n[00:01.00]B", {{1000, 4000, {"B"}}}},
    {"sorted by time",
     "[00:03.00]c\n[00:01.00]a\n[00:02.00]b",
     {{1000, 2000, {"a"}}, {2000, 3000, {"b"}}, {3000, 6000, {"c"}}}},
    {"exchange sort puts B before A",
     "[00:05.00]A\n[00:05.00]B\n[00:03.00]C",
     {{3000, 5000, {"C"}}, {5000, 8000, {"B"}}}},
    {"duplicate time ends its cue after 3000 ms",
     "[00:01.00]A\n[00:01.00]B\n[00:02.00]C",
     {{1000, 4000, {"A"}}, {2000, 5000, {"C"}}}},
    {"empty lyric", "[00:20.00]", {{20000, 23000, {""}}}},
    {"lyrics kept in place and copied, ended by every kind of line end",
     "[00:03.00]c \r\n[00:01.00]a\t\r[00:02.00][00:04.00]b\xE2\x80\xA8[00:05.00]d",
     {{1000, 2000, {"a"}}, {2000, 3000, {"b"}}, {3000, 4000, {"c"}}, {4000, 5000, {"b"}}, {5000, 8000, {"d"}}}},
    {"sixteen tags per line at most", many_tags(20), one_second_apart(16)},
    {"unknown tag before a time tag", "[chorus][00:01.00]Hi", {{1000, 4000, {"Hi"}}}},
    {"space ends the tags", "[00:01.00] [00:02.00]Hi", {{1000, 4000, {"[00:02.00]Hi"}}}},
    {"unclosed tag is text", "[00:01.00][00:02.00", {{1000, 4000, {"[00:02.00"}}}},
    {"second colon ends the seconds", "[00:01:50]Hi", {{1000, 4000, {"Hi"}}}},
    {"line must start with a bracket", "Hello [00:01.00]\n[00:02.00]B", {{2000, 5000, {"B"}}}},
    {"leading blanks trimmed first", "  \t[00:02.00]  B  \t", {{2000, 5000, {"B"}}}},
    {"blanks after the tags, the lyric or an unclosed tag",
     "[00:01.00]x \t\n[00:02.00] \t  \n[00:03.00][00:04 \t\n[ti:x] \t\n[00:05.00]\t[00:06.00]y",
     {{1000, 2000, {"x"}}, {2000, 3000, {""}}, {3000, 5000, {"[00:04"}}, {5000, 8000, {"[00:06.00]y"}}}},
    {"word timing kept verbatim", "[00:01.00]<00:01.20>Hel<00:01.50>lo", {{1000, 4000, {"<00:01.20>Hel<00:01.50>lo"}}}},
    {"CRLF, CR and U+2028",
     "[00:01.00]A\r\n[00:02.00]B\r[00:03.00]C\xE2\x80\xA8[00:04.00]D",
     {{1000, 2000, {"A"}}, {2000, 3000, {"B"}}, {3000, 4000, {"C"}}, {4000, 7000, {"D"}}}},
    {"long tag content cut at 127 bytes", "[00:01." + std::string(130, '0') + "5]x", {{1000, 4000, {"x"}}}},
    {"nan and inf seconds read as 0",
     "[00:nan]a\n[01:inf]b\n[02:1e309]c",
     {{0, 60000, {"a"}}, {60000, 120000, {"b"}}, {120000, 123000, {"c"}}}},
    {"nan offset reads as 0", "[offset:nan]\n[00:01.00]a", {{1000, 4000, {"a"}}}},
    {"huge minutes saturate", "[99999999999:00]a\n[35791:23.647]b", {{2147483647, 2147483647, {"a"}}}},
    {"near the limit the tail saturates", "[35791:23.00]a", {{2147483000, 2147483647, {"a"}}}},
    {"huge offset saturates", "[offset:-1e300]\n[00:01.00]a\n[00:02.00]b", {{2147483647, 2147483647, {"a"}}}},
};

class LrcCases : public ::testing::TestWithParam<lrc_case> {};

TEST_P(LrcCases, ParsesAsLrc) {
  const lrc_case &c = GetParam();
  ASSERT_EQ(parse(c.text, SUB_FORMAT_LRC), SUB_OK) << sub_last_error();
  EXPECT_EQ(cues(), c.expected);
  EXPECT_EQ(sub_detected_format(), SUB_FORMAT_LRC);
}

INSTANTIATE_TEST_SUITE_P(Lrc, LrcCases, ::testing::ValuesIn(kCases), subtest::case_name());

TEST(Lrc, WithoutTimeTagsFails) {
  for (const char *text : {"[ti:Song]\n[ar:Someone]\n[offset:100]\n", "just words\n", "[00:01.00 unclosed"}) {
    EXPECT_EQ(parse(text, SUB_FORMAT_LRC), SUB_ERR_NO_CUES) << text;
    EXPECT_STREQ(sub_last_error(), "no LRC lyrics");
    EXPECT_EQ(sub_cue_count(), 0);
  }
}

TEST(Lrc, BundledSampleWithMetadataOffsetAndMultiTagLines) {
  ASSERT_EQ(parse(subtest::read_file(SUB_TEST_DATA "/lrc/harbour.lrc")), SUB_OK) << sub_last_error();
  EXPECT_EQ(sub_detected_format(), SUB_FORMAT_LRC);
  EXPECT_EQ(cues(), (std::vector<cue>{{5000, 9550, {"Evening falls on the harbour"}},
                                      {9550, 13800, {"Lights across the water"}},
                                      {13800, 18350, {"Boats come home at last"}},
                                      {18350, 22750, {"<00:18.60>Ro<00:19.00>pes <00:19.40>pulled in"}},
                                      {22750, 27200, {""}},
                                      {27200, 30200, {"Gulls above the pier"}},
                                      {31850, 36450, {"Caf\xc3\xa9 doors swing wide"}},
                                      {36450, 41050, {"Night is here"}},
                                      {41050, 44050, {"Lights across the water"}}}));
}

TEST(Lrc, BundledWindows1252Sample) {
  ASSERT_EQ(parse(subtest::read_file(SUB_TEST_DATA "/lrc/cp1252.lrc")), SUB_OK) << sub_last_error();
  EXPECT_EQ(sub_detected_format(), SUB_FORMAT_LRC);
  EXPECT_EQ(cues(), (std::vector<cue>{{1000,
                                       4500,
                                       {"Caf\xc3\xa9 au lait, cr\xc3\xa8me br\xc3\xbbl\xc3\xa9"
                                        "e"}},
                                      {4500, 8000, {"Na\xc3\xafve et s\xc3\xbbre, d\xc3\xa9j\xc3\xa0 vu"}},
                                      {8000, 11000, {"\xe2\x80\x9cVoil\xc3\xa0\xe2\x80\x9d \xe2\x80\x93 fin"}}}));
}

TEST(Lrc, HostileRunOfEqualTimesStaysFast) {
  // Quadratic sorting would take minutes here; the cue is the exchange
  // sort's head of the run.
  std::string text;
  for (int i = 0; i < 200000; i++) text += i % 2 ? "[00:02.00]b\n" : "[00:01.00]a" + std::to_string(i) + "\n";
  ASSERT_EQ(parse(text, SUB_FORMAT_LRC), SUB_OK);
  ASSERT_EQ(sub_cue_count(), 2);
  EXPECT_EQ(sub_cue_end_ms(0), 4000);
}

}  // namespace

namespace {

// Tags of every length around a 16-byte block, their colon and closing
// bracket at every position relative to it and to the end of the line.
TEST(Lrc, TagsOfEveryLengthAcrossBlockEdges) {
  for (size_t k = 1; k <= 40; k++) {
    SCOPED_TRACE("padding " + std::to_string(k));
    const std::string zeros(k, '0');
    std::string text = "[" + zeros + ":05]five\n";   // colon at k, bracket at k + 3
    text += "[" + zeros + "1:00]one minute\n";       // the digits run into the block
    text += "[" + zeros + "]:07]no colon inside\n";  // the colon stands after the bracket
    text += "[00:09]nine[" + zeros + ":11";          // a tag never closed is lyric text
    ASSERT_EQ(parse(text, SUB_FORMAT_LRC), SUB_OK) << sub_last_error();
    std::string unclosed = "nine[" + zeros + ":11";
    EXPECT_EQ(cues(),
              (std::vector<cue>{{5000, 9000, {"five"}}, {9000, 60000, {unclosed}}, {60000, 63000, {"one minute"}}}));
    // The first tag long, the second right after it.
    std::string two = "[" + zeros + ":01][00:02]both";
    ASSERT_EQ(parse(two, SUB_FORMAT_LRC), SUB_OK) << sub_last_error();
    EXPECT_EQ(cues(), (std::vector<cue>{{1000, 2000, {"both"}}, {2000, 5000, {"both"}}}));
  }
}

}  // namespace

namespace {

// Many times, every third given to two lines: those cues last the default
// duration, the others until the next time, across many runs of each kind.
TEST(Lrc, RepeatedTimesAmongManyLastTheDefault) {
  std::string text;
  std::vector<cue> expected;
  for (int t = 0; t < 200; t++) {
    char tag[16];
    snprintf(tag, sizeof tag, "[%02d:%02d]", t / 60, t % 60);
    bool repeated = t % 3 == 0;
    const std::string number = std::to_string(t);
    text.append(tag).append("a").append(number).append("\n");
    if (repeated) text.append(tag).append("b").append(number).append("\n");
    int end = repeated || t == 199 ? t * 1000 + 3000 : (t + 1) * 1000;
    std::string line = "a";
    line += number;
    expected.push_back({t * 1000, end, {line}});
  }
  ASSERT_EQ(parse(text, SUB_FORMAT_LRC), SUB_OK) << sub_last_error();
  EXPECT_EQ(cues(), expected);
}

}  // namespace

namespace {

// A time tag's start as the C library reads the tag's parts: the minutes as
// atoi reads them (saturated at the int range), the seconds after the first
// colon as strtod does (0 for NaN and the infinities), truncated.
int32_t c_library_start_ms(const std::string &minutes, const std::string &seconds) {
  long long m = strtoll(minutes.c_str(), nullptr, 10);
  m = std::clamp<long long>(m, INT32_MIN, INT32_MAX);
  double s = strtod(seconds.c_str(), nullptr);
  if (!std::isfinite(s)) s = 0.0;
  double ms = (static_cast<double>(m) * 60.0 + s) * 1000.0;
  if (std::isnan(ms)) return 0;
  if (ms <= INT32_MIN) return INT32_MIN;
  if (ms >= INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(ms);
}

// The tag stands before lyrics of one byte and of several: the usual tags
// are read a word at a time where the line holds one after the colon, else
// byte by byte, and both readings must agree.
void expect_start_read_as_c_library(const std::string &minutes, const std::string &seconds) {
  for (const char *lyric : {"x", "lyric text"}) {
    std::string text = "[" + minutes + ":" + seconds + "]" + lyric;
    ASSERT_EQ(parse(text, SUB_FORMAT_LRC), SUB_OK) << text;
    ASSERT_EQ(sub_cue_count(), 1) << text;
    EXPECT_EQ(sub_cue_start_ms(0), c_library_start_ms(minutes, seconds)) << text;
  }
}

// The usual tags (minutes of one to nine digits, seconds of up to fifteen
// digits with a point) are read without the C library; every time must come
// out as the C library's reading gives it, on both sides of each limit.
TEST(Lrc, TimeTagsReadAsTheCLibraryReadsThem) {
  const char *minutes[] = {"0",     "00",        "7",          "59",         "100",
                           "35791", "123456789", "0000000001", "2147483647", "99999999999"};
  const char *seconds[] = {"00",
                           "5",
                           "02.01",
                           "2.01",
                           "59.99",
                           "1.5",
                           "0.29",
                           "12.345",
                           "1.0005",
                           "12.",
                           ".5",
                           "123456789012345",
                           "1234567890123456",
                           "0.00000000000001",
                           "00000000000000.5",
                           "000000000000000.5",
                           "99999999999999.9",
                           "+5.5",
                           "-5.5",
                           " 5.5",
                           "5.5.5",
                           "5e1",
                           "5E-1",
                           "0x10",
                           "1.5x",
                           "01:50",
                           "nan",
                           "inf",
                           "1e309",
                           "."};
  for (const char *m : minutes)
    for (const char *s : seconds) expect_start_read_as_c_library(m, s);
}

// The tags nearly every file writes ("mm:ss.xx", "mm:ss.xxx") and those that
// differ from them in one byte, before lyrics of every length from none to
// past a word, alone on their line and followed by a second tag: each time
// as the C library reads it.
TEST(Lrc, UsualTagsAndTheirNeighboursAtEveryLineLength) {
  const char *minutes[] = {"0", "00", "12", "999", "35791", "1234567", "12345678", "0001", "1a"};
  const char *seconds[] = {"01.00", "59.99", "02.01", "12.345", "00.290", "01.0000", "1.00",   "01.0",
                           "010.0", "01:00", "0a.00", "01.a0",  "01,00",  "01.00x",  "01.00 ", "01.0x0"};
  for (const char *m : minutes)
    for (const char *s : seconds) {
      const std::string tag = std::string("[") + m + ":" + s + "]";
      const int32_t expected = c_library_start_ms(m, s);
      for (size_t lyric_len = 0; lyric_len <= 9; lyric_len++) {
        const std::string lyric(lyric_len, 'y');
        const std::string text = tag + lyric;
        ASSERT_EQ(parse(text, SUB_FORMAT_LRC), SUB_OK) << text;
        ASSERT_EQ(sub_cue_count(), 1) << text;
        EXPECT_EQ(sub_cue_start_ms(0), expected) << text;
      }
      const std::string two = tag + "[00:00.00]" + "two";
      ASSERT_EQ(parse(two, SUB_FORMAT_LRC), SUB_OK) << two;
      ASSERT_EQ(sub_cue_count(), expected == 0 ? 1 : 2) << two;
      EXPECT_EQ(sub_cue_start_ms(sub_cue_count() - 1), expected) << two;
    }
}

TEST(Lrc, RandomTimeTagsReadAsTheCLibraryReadsThem) {
  std::mt19937 rng(2026);
  const char alphabet[] = "0123456789012345678901234567890123456789..+-e: x";
  for (int round = 0; round < 20000; round++) {
    std::string m(1 + rng() % 11, '0');
    for (char &c : m) c = static_cast<char>('0' + rng() % 10);
    std::string s(rng() % 19, '0');
    for (char &c : s) c = alphabet[rng() % (sizeof alphabet - 1)];
    expect_start_read_as_c_library(m, s);
    if (HasFailure()) return;
  }
}

}  // namespace
