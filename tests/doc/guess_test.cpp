// The opt-in encoding guess: legacy-encoded text without a name comes out
// as if its encoding had been named; everything else is untouched by the
// flag.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "doc_support.h"
#include "format_samples.h"

namespace {

// The UTF-8 text in another encoding, through the C library's iconv.
std::string encode(const std::string &utf8, const char *to) {
  iconv_t cd = iconv_open(to, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(utf8.size() * 4, '\0');
  char *in = const_cast<char *>(utf8.data()), *dst = out.data();
  size_t in_left = utf8.size(), out_left = out.size();
  size_t rc = iconv(cd, &in, &in_left, &dst, &out_left);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return {};
  out.resize(out.size() - out_left);
  return out;
}

std::string srt_of(const std::vector<std::string> &lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); i++)
    out += std::to_string(i + 1) + "\n00:00:0" + std::to_string(i) + ",000 --> 00:00:0" + std::to_string(i) + ",900\n" +
           lines[i] + "\n\n";
  return out;
}

struct guess_case {
  const char *name;
  const char *encoding;  // as iconv names it
  std::vector<std::string> lines;
};

const guess_case kLegacy[] = {
    {"russian_cp1251",
     "CP1251",
     {"Привет, как дела? Всё хорошо, спасибо.", "Мы поедем в город завтра утром.",
      "Он сказал, что не знает, где находится вокзал.", "Пожалуйста, закройте дверь за собой."}},
    {"chinese_gbk",
     "GBK",
     {"你好，今天天气很好。", "我们明天早上去城里。", "他说他不知道火车站在哪里。", "请随手关门，谢谢你的帮助。"}},
    {"polish_cp1250",
     "CP1250",
     {"Zażółć gęślą jaźń, powiedział chłopiec.", "Będziemy w mieście jutro rano, później pójdziemy do kościoła.",
      "Nie wiem, gdzie jest dworzec; proszę zapytać kierowcę.", "Dziękuję bardzo za pomoc, to było miłe."}},
};

class Guess : public ::testing::TestWithParam<guess_case> {
 protected:
  void SetUp() override {
    if (!sub_doc_can_guess_encoding()) GTEST_SKIP() << "built without uchardet";
  }
};

TEST_P(Guess, LegacyTextComesOutAsIfNamed) {
  const guess_case &c = GetParam();
  const std::string data = encode(srt_of(c.lines), c.encoding);
  ASSERT_FALSE(data.empty());
  doctest::result named = doctest::parse_doc(data, SUB_FORMAT_AUTO, c.encoding);
  doctest::result guessed = doctest::parse_doc(data, SUB_FORMAT_AUTO, nullptr, SUB_DOC_GUESS_ENCODING);
  ASSERT_EQ(guessed.status, SUB_OK) << guessed.error;
  EXPECT_EQ(guessed.cues, named.cues);
  EXPECT_EQ(guessed.json, named.json);
  ASSERT_EQ(guessed.warnings.size(), 1u);
  EXPECT_EQ(guessed.warnings[0].rfind("encoding: guessed ", 0), 0u) << guessed.warnings[0];
  // Without the flag the same bytes are read as Windows-1252.
  EXPECT_NE(doctest::parse_doc(data, SUB_FORMAT_AUTO, nullptr).cues, named.cues);
}

INSTANTIATE_TEST_SUITE_P(Document, Guess, ::testing::ValuesIn(kLegacy),
                         [](const auto &info) { return std::string(info.param.name); });

struct untouched_case {
  const char *name;
  std::string data;
  const char *encoding;
};

const untouched_case kUntouched[] = {
    {"valid_utf8", srt_of({"Всё хорошо, спасибо.", "你好，今天天气很好。"}), nullptr},
    {"utf8_bom_with_invalid_bytes", "\xEF\xBB\xBF" + samples::kSrtCp1252, nullptr},
    {"utf16_bom",
     std::string("\xFF\xFE"
                 "1\0\n\0",
                 6),
     nullptr},
    {"named_encoding", samples::kSrtCp1252, "cp1252"},
    {"named_utf8", samples::kSrtCp1252, "utf-8"},
    {"ascii", samples::kSrt, nullptr},
};

class GuessUntouched : public ::testing::TestWithParam<untouched_case> {};

// Text that needs no guess parses exactly as without the flag (also when
// the library was built without uchardet: then the flag never acts).
TEST_P(GuessUntouched, SameAsWithoutTheFlag) {
  const untouched_case &c = GetParam();
  EXPECT_EQ(doctest::parse_doc(c.data, SUB_FORMAT_AUTO, c.encoding, SUB_DOC_GUESS_ENCODING),
            doctest::parse_doc(c.data, SUB_FORMAT_AUTO, c.encoding));
}

INSTANTIATE_TEST_SUITE_P(Document, GuessUntouched, ::testing::ValuesIn(kUntouched),
                         [](const auto &info) { return std::string(info.param.name); });

// The build says whether it found uchardet; the library agrees.
TEST(GuessBuild, CanGuessAsConfigured) { EXPECT_EQ(sub_doc_can_guess_encoding(), SUB_BUILT_WITH_UCHARDET); }

// Over the real files, the flag changes a result only where it guessed, and
// says so first; built without uchardet it changes nothing.
TEST(GuessCorpus, ChangesOnlyWhereItGuessedAndSaysSo) {
  const std::vector<doctest::input> inputs = doctest::files_below(SUB_CORPUS);
  if (inputs.empty()) GTEST_SKIP() << "no corpus at " << SUB_CORPUS;
  int changed = 0;
  for (const doctest::input &in : inputs) {
    const doctest::result plain = doctest::parse_doc(in.data, SUB_FORMAT_AUTO, nullptr);
    const doctest::result guessed = doctest::parse_doc(in.data, SUB_FORMAT_AUTO, nullptr, SUB_DOC_GUESS_ENCODING);
    for (const std::string &w : plain.warnings) EXPECT_EQ(w.find("guessed"), std::string::npos) << in.name;
    if (guessed == plain) continue;
    changed++;
    ASSERT_FALSE(guessed.warnings.empty()) << in.name;
    EXPECT_EQ(guessed.warnings[0].rfind("encoding: guessed ", 0), 0u) << in.name << ": " << guessed.warnings[0];
  }
  if (sub_doc_can_guess_encoding())
    EXPECT_GT(changed, 0);
  else
    EXPECT_EQ(changed, 0);
}

}  // namespace
