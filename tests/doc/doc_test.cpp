// Documents a host can keep: their lifetime, what a missing document reads
// as, and the parsers a parse ran with their own reasons.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "doc_support.h"
#include "format_samples.h"
#include "test_support.h"

namespace {

// Checks the document interface against its promises: a document keeps its own texts and addresses
// until it is freed, whatever is parsed or cleared meanwhile, and does not touch libsub's global
// state. Most tests take a snapshot with doctest::read_doc or read_libsub, disturb things with
// further parses, then compare with a second snapshot. Others pin down what null documents, bad
// indices and empty input give, and the Reasons cases list which parsers ran, in order, with their
// messages. Documents are raw pointers here, so each test frees its own.
sub_doc *parse(const std::string &data, int format = SUB_FORMAT_AUTO, const char *encoding = nullptr) {
  return sub_doc_parse(data.data(), data.size(), format, encoding, 0);
}

TEST(Document, StaysValidAcrossLaterParsesAndClear) {
  sub_doc *srt = parse(samples::kSrt);
  sub_doc *acfun = parse(samples::kAcfun);
  // Reading everything also has the JSON text written, so the pointer taken below is to a finished
  // text.
  const doctest::result srt_before = doctest::read_doc(srt), acfun_before = doctest::read_doc(acfun);
  ASSERT_EQ(srt_before.status, SUB_OK);
  ASSERT_EQ(acfun_before.status, SUB_OK);
  const char *line = sub_doc_cue_line(srt, 0, 0);
  const char *json = sub_doc_result_json(acfun);

  // Runs every format through both interfaces, so state shared between documents, or between a
  // document and libsub, would show up in the snapshots.
  for (const samples::named_sample &s : samples::kByFormat) {
    sub_doc_free(parse(*s.text));
    ASSERT_EQ(subtest::parse(*s.text), SUB_OK) << s.format;
  }
  sub_clear();
  // A large input after many frees: its 65536 bytes may land in released memory, where a document
  // still pointing there would read changed text.
  sub_doc_free(parse(std::string(1 << 16, 'x')));

  EXPECT_EQ(doctest::read_doc(srt), srt_before);
  EXPECT_EQ(doctest::read_doc(acfun), acfun_before);
  // Both sides are char pointers, so this compares addresses: a host may keep the pointer, not
  // just find the same text again.
  EXPECT_EQ(sub_doc_cue_line(srt, 0, 0), line);
  EXPECT_STREQ(line, "Hello <i>world</i>");
  EXPECT_EQ(sub_doc_result_json(acfun), json);
  sub_doc_free(srt);
  sub_doc_free(acfun);
}

// A document's JSON text is written when first asked for, from the
// document's own cues, however many parses came between.
TEST(Document, JsonFirstAskedAfterLaterParsesIsItsOwn) {
  // Neither document is asked for its JSON until the parses below are done. Reading them with
  // read_doc here would write it early and empty the test of its point.
  sub_doc *srt = parse(samples::kSrt);
  sub_doc *bilibili = parse(samples::kBilibili);
  for (const samples::named_sample &s : samples::kByFormat) {
    sub_doc *other = parse(*s.text);
    EXPECT_STRNE(sub_doc_result_json(other), "{}") << s.format;
    sub_doc_free(other);
    ASSERT_EQ(subtest::parse(*s.text), SUB_OK) << s.format;
    EXPECT_STRNE(sub_result_json(), "{}") << s.format;
  }
  ASSERT_EQ(subtest::parse(samples::kSrt), SUB_OK);
  // Copied into a string because the next parse replaces libsub's result.
  const std::string srt_json = sub_result_json();
  ASSERT_EQ(subtest::parse(samples::kBilibili), SUB_OK);
  const std::string bilibili_json = sub_result_json();
  sub_clear();

  // Here the size is asked for before the text, so it must have the text written by itself; for
  // srt below the order is the other way round.
  EXPECT_EQ(sub_doc_result_json_size(bilibili), bilibili_json.size());
  EXPECT_EQ(sub_doc_result_json(bilibili), bilibili_json);
  const char *json = sub_doc_result_json(srt);
  // Against a std::string this compares the text, while the next line compares two pointers: a
  // second call must return the same text, not write a new one.
  EXPECT_EQ(json, srt_json);
  EXPECT_EQ(sub_doc_result_json(srt), json);
  EXPECT_EQ(sub_doc_result_json_size(srt), srt_json.size());
  sub_doc_free(srt);
  sub_doc_free(bilibili);
}

// A document's lines stand in its own decoded text: neither the host's
// buffer nor another document of the same bytes holds them.
TEST(Document, LinesLiveInItsOwnText) {
  std::string data = samples::kSrt;
  sub_doc *doc = parse(data);
  sub_doc *twin = parse(data);
  const doctest::result before = doctest::read_doc(doc);
  ASSERT_EQ(before.status, SUB_OK);
  // Compares addresses: equal bytes must still be held once for each document.
  EXPECT_NE(sub_doc_cue_line(doc, 0, 0), sub_doc_cue_line(twin, 0, 0));
  // Overwrites the buffer that was parsed, at the same length, and the twin is freed next. If the
  // lines of doc pointed into either, the second reading would differ.
  data.assign(data.size(), 'x');
  sub_doc_free(twin);
  std::string mismatch;
  EXPECT_EQ(doctest::read_doc(doc, &mismatch), before);
  EXPECT_EQ(mismatch, "");
  sub_doc_free(doc);
}

TEST(Document, ParsingOneLeavesLibsubStateAlone) {
  ASSERT_EQ(subtest::parse(samples::kSrt), SUB_OK);
  // The status passed in is the one just asserted; it is the same in both snapshots, so the
  // comparison rests on the rest of the state.
  const doctest::result before = doctest::read_libsub(SUB_OK);
  sub_doc_free(parse(samples::kBilibili));
  // A failing parse as well, since its error message must not reach sub_last_error.
  sub_doc_free(parse("not a subtitle"));
  EXPECT_EQ(doctest::read_libsub(SUB_OK), before);
  sub_clear();
}

TEST(Document, NullReadsAsAnEmptyFailedDocument) {
  // A null document reads as one for which memory ran out, so a host that does not test the
  // pointer still sees a failure. Times and formats give -1, counts 0, and texts are null except
  // the error and the JSON, which stay printable.
  EXPECT_EQ(sub_doc_status(nullptr), SUB_ERR_NOMEM);
  EXPECT_EQ(sub_doc_cue_count(nullptr), 0);
  EXPECT_EQ(sub_doc_cue_start_ms(nullptr, 0), -1);
  EXPECT_EQ(sub_doc_cue_end_ms(nullptr, 0), -1);
  EXPECT_EQ(sub_doc_cue_line_count(nullptr, 0), 0);
  EXPECT_EQ(sub_doc_cue_line(nullptr, 0, 0), nullptr);
  EXPECT_EQ(sub_doc_cue_line_size(nullptr, 0, 0), 0u);
  EXPECT_EQ(sub_doc_cue_is_danmu(nullptr, 0), 0);
  EXPECT_EQ(sub_doc_cue_danmu_mode(nullptr, 0), 0);
  EXPECT_EQ(sub_doc_cue_danmu_color(nullptr, 0), 0u);
  EXPECT_EQ(sub_doc_cue_danmu_fontsize(nullptr, 0), 0.0f);
  EXPECT_STREQ(sub_doc_last_error(nullptr), "");
  EXPECT_EQ(sub_doc_warning_count(nullptr), 0);
  EXPECT_EQ(sub_doc_warning(nullptr, 0), nullptr);
  EXPECT_EQ(sub_doc_detected_format(nullptr), -1);
  EXPECT_STREQ(sub_doc_result_json(nullptr), "{}");
  // The length of "{}", so that size and text agree here too.
  EXPECT_EQ(sub_doc_result_json_size(nullptr), 2u);
  EXPECT_EQ(sub_doc_attempt_count(nullptr), 0);
  EXPECT_EQ(sub_doc_attempt_format(nullptr, 0), -1);
  EXPECT_EQ(sub_doc_attempt_status(nullptr, 0), -1);
  EXPECT_EQ(sub_doc_attempt_message(nullptr, 0), nullptr);
  sub_doc_free(nullptr);
}

TEST(Document, IndicesOutOfRange) {
  sub_doc *doc = parse(samples::kSrt);
  // The count itself is the first index past the end; INT32_MIN would go wrong in code that
  // negates or subtracts before checking.
  for (int cue : {-1, sub_doc_cue_count(doc), INT32_MIN}) {
    EXPECT_EQ(sub_doc_cue_start_ms(doc, cue), -1);
    EXPECT_EQ(sub_doc_cue_line(doc, cue, 0), nullptr);
    EXPECT_EQ(sub_doc_cue_line_size(doc, cue, 0), 0u);
    EXPECT_EQ(sub_doc_cue_danmu_fontsize(doc, cue), 0.0f);
  }
  EXPECT_EQ(sub_doc_cue_line(doc, 0, 2), nullptr);
  EXPECT_EQ(sub_doc_cue_line_size(doc, 0, -1), 0u);
  // The size is in bytes, includes the markup and leaves out the terminator.
  EXPECT_EQ(sub_doc_cue_line_size(doc, 0, 0), strlen("Hello <i>world</i>"));
  EXPECT_EQ(sub_doc_warning(doc, 0), nullptr);
  // Automatic mode recognised the sample and ran one parser, so attempt 1 is the first that does
  // not exist.
  EXPECT_EQ(sub_doc_attempt_format(doc, 1), -1);
  EXPECT_EQ(sub_doc_attempt_status(doc, -1), -1);
  EXPECT_EQ(sub_doc_attempt_message(doc, 1), nullptr);
  sub_doc_free(doc);
}

TEST(Document, EmptyInputGivesADocumentWithItsError) {
  // Two ways to be empty: a null pointer, which must not be read although the length says 10, and
  // a valid pointer with length 0.
  for (sub_doc *doc :
       {sub_doc_parse(nullptr, 10, SUB_FORMAT_AUTO, nullptr, 0), sub_doc_parse("x", 0, SUB_FORMAT_SRT, nullptr, 0)}) {
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(sub_doc_status(doc), SUB_ERR_EMPTY);
    EXPECT_STREQ(sub_doc_last_error(doc), "empty buffer");
    // The input is refused before any parser runs, even when a format is named.
    EXPECT_EQ(sub_doc_attempt_count(doc), 0);
    sub_doc_free(doc);
  }
}

TEST(Document, FormatTwinsAnswerAsLibsub) {
  // Compared with libsub's own answer instead of fixed names, so ids that name no format must
  // agree as well.
  for (int id = -3; id <= 12; id++) EXPECT_STREQ(sub_doc_format_name(id), sub_format_name(id)) << id;
  for (const samples::named_sample &s : samples::kByFormat)
    EXPECT_EQ(sub_doc_detect_format(s.text->data(), s.text->size(), "x.srt"),
              sub_detect_format(s.text->data(), s.text->size(), "x.srt"))
        << s.format;
  // With no data the name alone decides; a null pointer with a length of 1 is an error, and the
  // name no longer helps.
  EXPECT_EQ(sub_doc_detect_format(nullptr, 0, "a.lrc"), SUB_FORMAT_LRC);
  EXPECT_EQ(sub_doc_detect_format(nullptr, 1, "a.lrc"), -1);
}

struct attempt {
  int format;
  int status;
  std::string message;
  bool operator==(const attempt &) const = default;
};

std::ostream &operator<<(std::ostream &os, const attempt &a) {
  return os << "{" << sub_format_name(a.format) << ", " << a.status << ", \"" << a.message << "\"}";
}

std::vector<attempt> attempts(const sub_doc *doc) {
  std::vector<attempt> out;
  // Stays below the count, where each message is a text, empty on success; past it the message is
  // null and could not become a string.
  for (int i = 0; i < sub_doc_attempt_count(doc); i++)
    out.push_back({sub_doc_attempt_format(doc, i), sub_doc_attempt_status(doc, i), sub_doc_attempt_message(doc, i)});
  return out;
}

struct reasons_case {
  const char *name;
  std::string text;
  int format;
  int status;
  std::vector<attempt> expected;
};

// Defined before kReasons, which copies it: within one source file such objects are initialised in
// order of definition.
const std::string kNothing = "just some words, no cue anywhere\n";

// The status is that of the whole parse and expected lists the parsers in the order they ran. A
// fallback that succeeds leaves the first failure listed but gives SUB_OK, as when a MicroDVD
// request ends in SubViewer. When nothing is recognised all eleven run, SRT last. In the final
// case the [Events] line leads to ASS first, and after its failure only SRT is tried.
const reasons_case kReasons[] = {
    {"named format that parses", samples::kSrt, SUB_FORMAT_SRT, SUB_OK, {{SUB_FORMAT_SRT, SUB_OK, ""}}},
    {"named format that fails",
     samples::kSrt,
     SUB_FORMAT_ASS,
     SUB_ERR_NO_CUES,
     {{SUB_FORMAT_ASS, SUB_ERR_NO_CUES, "ASS: no [Events] section"}}},
    {"MicroDVD request read as SubViewer",
     samples::kSubviewer,
     SUB_FORMAT_MICRODVD,
     SUB_OK,
     {{SUB_FORMAT_MICRODVD, SUB_ERR_NO_CUES, "no MicroDVD cues"}, {SUB_FORMAT_SUBVIEWER, SUB_OK, ""}}},
    {"YouTube request failing twice",
     kNothing,
     SUB_FORMAT_YTXML,
     SUB_ERR_NO_CUES,
     {{SUB_FORMAT_YTXML, SUB_ERR_NO_CUES, "no YouTube XML cues"},
      {SUB_FORMAT_BILIBILI, SUB_ERR_NO_CUES, "no Bilibili danmaku"}}},
    {"automatic mode, recognised", samples::kAss, SUB_FORMAT_AUTO, SUB_OK, {{SUB_FORMAT_ASS, SUB_OK, ""}}},
    {"automatic mode, nothing parses",
     kNothing,
     SUB_FORMAT_AUTO,
     SUB_ERR_NO_CUES,
     {{SUB_FORMAT_VTT, SUB_ERR_NO_CUES, "no VTT cues"},
      {SUB_FORMAT_ASS, SUB_ERR_NO_CUES, "ASS: no [Events] section"},
      {SUB_FORMAT_SAMI, SUB_ERR_NO_CUES, "SAMI: no <SYNC"},
      {SUB_FORMAT_SUBVIEWER, SUB_ERR_NO_CUES, "SubViewer: missing [INFORMATION]"},
      {SUB_FORMAT_BILIBILI, SUB_ERR_NO_CUES, "no Bilibili danmaku"},
      {SUB_FORMAT_TTML, SUB_ERR_NO_CUES, "no TTML cues"},
      {SUB_FORMAT_YTXML, SUB_ERR_NO_CUES, "no YouTube XML cues"},
      {SUB_FORMAT_LRC, SUB_ERR_NO_CUES, "no LRC lyrics"},
      {SUB_FORMAT_MICRODVD, SUB_ERR_NO_CUES, "no MicroDVD cues"},
      {SUB_FORMAT_ACFUN, SUB_ERR_NO_CUES, "Acfun: invalid JSON"},
      {SUB_FORMAT_SRT, SUB_ERR_NO_CUES, "no SRT cues"}}},
    {"automatic mode, recognised format fails, a later one parses",
     "[Events]\n\n1\n00:00:01,000 --> 00:00:02,000\nline\n",
     SUB_FORMAT_AUTO,
     SUB_OK,
     {{SUB_FORMAT_ASS, SUB_ERR_NO_CUES, "ASS: Format missing Start/End/Text"}, {SUB_FORMAT_SRT, SUB_OK, ""}}},
};

class Reasons : public ::testing::TestWithParam<reasons_case> {};

TEST_P(Reasons, EachParserRunWithItsOwnMessage) {
  const reasons_case &c = GetParam();
  sub_doc *doc = parse(c.text, c.format);
  EXPECT_EQ(sub_doc_status(doc), c.status) << sub_doc_last_error(doc);
  // Compares the whole list, so an extra, missing or reordered attempt fails as well as a changed
  // message.
  EXPECT_EQ(attempts(doc), c.expected);
  sub_doc_free(doc);
}

// Each row of kReasons becomes a test of its own, so a new case needs only a new row.
INSTANTIATE_TEST_SUITE_P(Document, Reasons, ::testing::ValuesIn(kReasons), subtest::case_name());

}  // namespace
