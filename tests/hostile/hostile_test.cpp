// Hostile input: files no tool writes but any host may be handed. Every case
// must parse without crash, hang or undefined behaviour (the sanitizer build
// runs these too) and leave a state whose accessors and document agree. Large
// inputs of the same kinds run in the benchmark (bench/inputs_hostile.cpp).
#include <gtest/gtest.h>
#include <sub.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "format_samples.h"
#include "fuzz_check.h"
#include "test_support.h"

namespace {

// Feeds broken, oversized and absurd texts to the parser and checks what it leaves behind.
// Parameterised suites run one shape over the formats or over a table of cases, while single tests
// build large inputs with repeat() and compare exact cues. The accessors take no handle and read
// the state of the latest parse, so fuzzcheck::check_parse and the cue checks must follow their
// own parse before another one starts. check_parse gets the same format and return code as that
// parse.
std::string repeat(const std::string &s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; i++) out += s;
  return out;
}

// The result becomes part of a test name, so it must be unique within the suite and hold only
// letters, digits and underscores.
std::string format_label(int format) { return sub_format_name(format); }

class EveryFormat : public ::testing::TestWithParam<int> {};

TEST_P(EveryFormat, OnlyLineTerminatorsFindNoCue) {
  // Mixes LF, CRLF, lone CR and the UTF-8 line separator U+2028. Ten bytes repeated 20000 times
  // give 200000 bytes without any text.
  std::string text = repeat("\n\r\n\r\r\n\r\xE2\x80\xA8", 20000);
  int rc = subtest::parse(text, GetParam());
  EXPECT_EQ(rc, SUB_ERR_NO_CUES);
  fuzzcheck::check_parse(GetParam(), rc);
}

TEST_P(EveryFormat, HalfAMultiByteSequenceAtTheEnd) {
  // Automatic mode has no sample of its own and borrows the SRT one; the parse below still
  // receives the original parameter.
  int format = GetParam() == SUB_FORMAT_AUTO ? SUB_FORMAT_SRT : GetParam();
  // The cast gives both list elements the type const char *, without which the loop's list type
  // could not be deduced.
  for (const char *encoding : {static_cast<const char *>(nullptr), "utf-8"}) {
    // E5 opens a three-byte sequence and AD continues it; the third byte is absent.
    std::string text = samples::of(format) + "\xE5\xAD";
    int rc = subtest::parse(text, GetParam(), encoding);
    // JSON cannot end in the middle of a character: AcFun rejects the text.
    EXPECT_EQ(rc, format == SUB_FORMAT_ACFUN ? SUB_ERR_NO_CUES : SUB_OK)
        << (encoding ? encoding : "no encoding") << ": " << sub_last_error();
    fuzzcheck::check_parse(GetParam(), rc);
  }
}

TEST_P(EveryFormat, NulBytesInsideTheText) {
  int format = GetParam() == SUB_FORMAT_AUTO ? SUB_FORMAT_SRT : GetParam();
  const std::string &sample = samples::of(format);
  // The offsets come from the unchanged sample, and each pass damages a fresh copy. The
  // subtraction is unsigned, so a sample needs at least eight bytes.
  for (size_t at : {sample.size() / 3, sample.size() / 2, sample.size() - 8}) {
    std::string text = sample;
    // The explicit length of 4 matters: without it the string would end at its first NUL and
    // insert nothing.
    text.insert(at, std::string("\0\0x\0", 4));
    fuzzcheck::check_parse(GetParam(), subtest::parse(text, GetParam()));
  }
  // Here the NUL stands before any signature, such as WEBVTT or an XML declaration. No return code
  // is expected, only a consistent state.
  std::string leading = std::string(1, '\0') + sample;
  fuzzcheck::check_parse(GetParam(), subtest::parse(leading, GetParam()));
}

TEST_P(EveryFormat, OneLongLine) {
  std::string text(1 << 20, 'a');
  // 97 leaves remainder 1 when divided by 12, so successive hits step through the twelve markup
  // characters in order: offset 0 gets <, 97 gets >, 194 gets {. The 1 MiB text contains no line
  // break.
  for (size_t i = 0; i < text.size(); i += 97) text[i] = "<>{}[],:\"=&;"[i % 12];
  int rc = subtest::parse(text, GetParam());
  fuzzcheck::check_parse(GetParam(), rc);
}

INSTANTIATE_TEST_SUITE_P(Hostile, EveryFormat, ::testing::ValuesIn(samples::all_formats()),
                         [](const auto &info) { return format_label(info.param); });

TEST(HostileTtml, FrameAndTickUnitsWarnOncePerParse) {
  const int n = 100000;
  // Each repeat holds two cues, so n / 2 repeats give n. With the default rates, 25f is 25 / 25 =
  // 1 second and 20000t is 20000 / 10000 = 2 seconds.
  std::string text = "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div>" +
                     repeat("<p begin=\"25f\" end=\"50f\">f</p><p begin=\"10000t\" end=\"20000t\">t</p>", n / 2) +
                     "</div></body></tt>";
  // The second round shows that a new parse warns again and that warnings do not pile up from the
  // one before.
  for (int round = 0; round < 2; round++) {
    ASSERT_EQ(subtest::parse(text, SUB_FORMAT_TTML), SUB_OK);
    fuzzcheck::check_parse(SUB_FORMAT_TTML, SUB_OK);
    EXPECT_EQ(sub_cue_count(), n);
    EXPECT_EQ(sub_cue_start_ms(0), 1000);
    EXPECT_EQ(sub_cue_end_ms(1), 2000);
    EXPECT_EQ(subtest::warnings(), (std::vector<std::string>{"ttml: ttp:frameRate missing, defaulting to 25",
                                                             "ttml: ttp:tickRate missing, defaulting to 10000"}));
  }
}

TEST(HostileDanmaku, ManyBilibiliComments) {
  const int n = 100000;
  std::string text = "<?xml version=\"1.0\"?><i>";
  for (int i = 0; i < n; i++)
    text += "<d p=\"" + std::to_string(i) + ".5,1,25,16777215,0,0,u,1\">c" + std::to_string(i) + "</d>";
  text += "</i>";
  ASSERT_EQ(subtest::parse(text), SUB_OK);
  fuzzcheck::check_parse(SUB_FORMAT_AUTO, SUB_OK);
  // Stops the test on a wrong count, because the checks below index the last cue. That cue starts
  // at 99999.5 seconds, which is 99999500 ms.
  ASSERT_EQ(sub_cue_count(), n);
  EXPECT_EQ(sub_cue_start_ms(n - 1), (n - 1) * 1000 + 500);
  EXPECT_STREQ(sub_cue_line(n - 1, 0), ("c" + std::to_string(n - 1)).c_str());
}

struct nesting_case {
  const char *name;
  std::string text;
  int rc;
  int cues;
};

// Must stay above kNestingCases, whose initialiser reads it: globals in one source file are
// constructed in order of definition.
const std::string kDanmaku = R"({"c":"1,255,1,25","m":"hi"})";

// A comment buried 10000 levels down is not found, whether or not the brackets close. In
// deep_sibling the comment sits only two levels down and must survive the deep array beside it,
// giving one cue.
const nesting_case kNestingCases[] = {
    {"arrays", repeat("[", 10000) + kDanmaku + repeat("]", 10000), SUB_ERR_NO_CUES, 0},
    {"objects", repeat("{\"a\":", 10000) + kDanmaku + repeat("}", 10000), SUB_ERR_NO_CUES, 0},
    {"deep_sibling", "[[" + kDanmaku + "]," + repeat("[", 10000) + repeat("]", 10000) + "]", SUB_OK, 1},
    {"unclosed", repeat("[", 10000) + kDanmaku, SUB_ERR_NO_CUES, 0},
};

class HostileAcfun : public ::testing::TestWithParam<nesting_case> {};

TEST_P(HostileAcfun, DeepNesting) {
  // Automatic mode must reach the same code and cue count as naming the format.
  for (int format : {SUB_FORMAT_ACFUN, SUB_FORMAT_AUTO}) {
    int rc = subtest::parse(GetParam().text, format);
    EXPECT_EQ(rc, GetParam().rc) << sub_last_error();
    fuzzcheck::check_parse(format, rc);
    EXPECT_EQ(sub_cue_count(), GetParam().cues);
  }
}

INSTANTIATE_TEST_SUITE_P(Hostile, HostileAcfun, ::testing::ValuesIn(kNestingCases), subtest::case_name());

TEST(HostileAss, ThousandCommas) {
  std::string commas(1000, ',');
  // Text is the tenth column, so only the first nine commas of the first Dialogue separate fields
  // and the other thousand belong to the text. The second Dialogue has nothing but commas. The
  // later Format line puts 1000 columns ahead of Start, which the 1000 commas of the last Dialogue
  // skip.
  std::string text =
      "[Script Info]\nScriptType: v4.00+\n\n[Events]\n"
      "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,a" +
      commas +
      "b\n"
      "Dialogue: " +
      commas +
      "\n"
      "Format: " +
      repeat("X, ", 1000) +
      "Start, End, Text\n"
      "Dialogue: " +
      commas + "0:00:03.00,0:00:04.00,c\n";
  int rc = subtest::parse(text, SUB_FORMAT_ASS);
  ASSERT_EQ(rc, SUB_OK) << sub_last_error();
  fuzzcheck::check_parse(SUB_FORMAT_ASS, rc);
  // Only the first cue is fixed; whether the two later Dialogue lines yield cues is left open.
  ASSERT_GE(sub_cue_count(), 1);
  EXPECT_EQ(sub_cue_line(0, 0), "a" + commas + "b");
}

// Numbers no writer means: beyond every range, not numbers at all, or with
// more digits than any buffer. Each reading must stay defined (the sanitizer
// build checks that) and give a consistent state.
struct number_case {
  const char *name;
  int format;
  std::string text;
};

std::vector<number_case> number_cases() {
  std::vector<number_case> out;
  // Covers overflow of a double (1e309), the limits of a 32-bit int, 2 to the power 32, a
  // hexadecimal form and long digit runs. Twelve values in eleven formats make 132 cases.
  for (std::string v : {"1e309", "-1e309", "nan", "-inf", "inf", "99999999999999999999", "-99999999999999999999",
                        "1234567890123456789012345678901", "0x7fffffff", "4294967296", "2147483647", "-2147483648"}) {
    std::string id = v;
    // Replaces signs so that the value fits a test name: -1e309 becomes _1e309. The cast matters
    // because isalnum is undefined for negative char values.
    for (char &c : id)
      if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    auto add = [&](const char *format_name, int format, const std::string &text) {
      // Each case keeps only a pointer to its name. A deque does not move its elements on
      // push_back, and being static it outlives this function, so the pointers stay valid.
      static std::deque<std::string> names;
      names.push_back(std::string(format_name) + "_" + id);
      out.push_back({names.back().c_str(), format, text});
    };
    add("srt", SUB_FORMAT_SRT, "1\n" + v + ":00:01,000 --> 00:00:02," + v + "\nx\n");
    add("vtt", SUB_FORMAT_VTT, "WEBVTT\n\n" + v + ":00.000 --> 00:02.000\nx\n");
    add("ass", SUB_FORMAT_ASS, "[Events]\nFormat: Start, End, Text\nDialogue: " + v + ":00:01.00,0:00:02.00,x\n");
    add("microdvd", SUB_FORMAT_MICRODVD, "{1}{1}" + v + "\n{" + v + "}{" + v + "}x\n{25}{50}y\n");
    add("subviewer", SUB_FORMAT_SUBVIEWER, "[INFORMATION]\n[SUBTITLE]\n" + v + ":00:01.00,00:00:02.00\nx\n");
    add("ttml", SUB_FORMAT_TTML,
        "<tt ttp:frameRate=\"" + v + "\" ttp:tickRate=\"" + v + "\"><body><div begin=\"" + v + "s\"><p begin=\"" + v +
            "s\" end=\"" + v + "f\">x</p><p begin=\"" + v + "t\" dur=\"" + v + "ms\">y</p></div></body></tt>");
    add("ytxml", SUB_FORMAT_YTXML, "<transcript><text start=\"" + v + "\" dur=\"" + v + "\">x</text></transcript>");
    add("lrc", SUB_FORMAT_LRC, "[offset:" + v + "]\n[" + v + ":00.00]x\n[00:" + v + "]y\n[00:01.00]z\n");
    add("sami", SUB_FORMAT_SAMI,
        "<SAMI><BODY><SYNC Start=" + v + "><P>x\n<SYNC Start=\"" + v + "\"><P>y</BODY></SAMI>");
    // The second comment keeps ordinary values around v, so its second field is also tried on its
    // own.
    add("bilibili", SUB_FORMAT_BILIBILI,
        "<i><d p=\"" + v + "," + v + "," + v + "," + v + "\">x</d><d p=\"1," + v + ",25,1\">y</d></i>");
    add("acfun", SUB_FORMAT_ACFUN, "[{\"c\":\"" + v + "," + v + "," + v + "," + v + "\",\"m\":\"x\"}]");
  }
  return out;
}

class HostileNumbers : public ::testing::TestWithParam<number_case> {};

TEST_P(HostileNumbers, StayDefinedAndConsistent) {
  int rc = subtest::parse(GetParam().text, GetParam().format);
  fuzzcheck::check_parse(GetParam().format, rc);
  // Rejects both infinity and NaN. When the parse finds no cue, the loop has nothing to check.
  for (int i = 0; i < sub_cue_count(); i++) EXPECT_TRUE(std::isfinite(sub_cue_danmu_fontsize(i))) << i;
}

INSTANTIATE_TEST_SUITE_P(Hostile, HostileNumbers, ::testing::ValuesIn(number_cases()), subtest::case_name());

}  // namespace
