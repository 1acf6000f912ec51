// TTML, YouTube XML and SAMI: the bundled samples cue by cue, and every
// corpus file of these formats parsed without a crash.
#include <gtest/gtest.h>

#include "corpus_support.h"

using subtest::cue;
using subtest::cues;

namespace {

using subtest::known_file;
using subtest::sample_case;

// Expected text is UTF-8 written in hex escapes. A literal is split where a hex digit follows an
// escape, since "\xA9e" would be read as one longer escape: hence "\xA9" and then "e". The YouTube
// row keeps "&#39;" and "&amp;" as text and a CRLF inside one line, whereas the first SAMI cue has
// two separate lines.
const sample_case kSamples[] = {
    {"ttml_ticks_bom_crlf",
     "ttml/french_ticks_bom_crlf.ttml",
     SUB_FORMAT_AUTO,
     {{1250, 3000, {"Bonjour, mon ami !"}},
      {3500,
       5200,
       {"Caf\xC3\xA9 & cr\xC3\xA8me\n"
        "br\xC3\xBBl\xC3\xA9"
        "e"}},
      {6000, 7500, {"Un <deux> trois"}},
      {62000, 64000, {"Apr\xC3\xA8s la pause"}},
      {65000, 67000, {"D\xC3\xA9j\xC3\xA0 absolu"}}},
     {}},
    {"dfxp_frames_cp1252",
     "ttml/spanish_frames_cp1252.dfxp",
     SUB_FORMAT_TTML,
     {{0, 2000, {"\xC2\xBFQu\xC3\xA9 tal, se\xC3\xB1or Mu\xC3\xB1oz?"}},
      {3000,
       4000,
       {"Ma\xC3\xB1"
        "ana a las ocho, coraz\xC3\xB3n \xE2\x82\xAC"
        "5"}},
      {5000,
       6000,
       {"\xC2\xA1"
        "Adi\xC3\xB3s, ni\xC3\xB1"
        "a!"}}},
     {"encoding: auto-detected as CP1252 (invalid UTF-8)"}},
    {"ytxml_bom_crlf",
     "ytxml/transcript_bom_crlf.xml",
     SUB_FORMAT_YTXML,
     {{250, 2751, {"Welcome back to the channel"}},
      {2751, 5851, {"today we&#39;re making cr\xC3\xAApes &amp; coffee"}},
      {6000, 8250, {"so let's\r\nget started"}},
      {10500, 14500, {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE5\xAD\x97\xE5\xB9\x95"}}},
     {}},
    {"sami_cp1252_crlf",
     "sami/french_cp1252_crlf.smi",
     SUB_FORMAT_AUTO,
     {{1000, 3500, {"Bonjour \xC3\xA0 tous", "et bienvenue \xC3\xA0 l'\xC3\xA9t\xC3\xA9"}},
      {4000,
       6000,
       {"<font color=\"#ffff00\">Caf\xC3\xA9</font> cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
        "e"}},
      {6000, 7292, {"Fin du film, d\xC3\xA9j\xC3\xA0"}}},
     {"encoding: auto-detected as CP1252 (invalid UTF-8)"}},
};

class MarkupSamples : public ::testing::TestWithParam<sample_case> {};

TEST_P(MarkupSamples, ParseEndToEnd) { subtest::expect_sample(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Markup, MarkupSamples, ::testing::ValuesIn(kSamples), subtest::case_name());

TEST(MarkupCorpus, EveryFileParsesWithEitherResult) {
  // Unlike the list for the line formats, this one also admits SUB_ERR_FORMAT, so a document
  // refused as malformed passes here.
  const std::initializer_list<int> allowed = {SUB_OK, SUB_ERR_NO_CUES, SUB_ERR_FORMAT, SUB_ERR_EMPTY};
  int files = subtest::parse_corpus_folder("ttml", SUB_FORMAT_TTML, allowed) +
              subtest::parse_corpus_folder("ytxml", SUB_FORMAT_YTXML, allowed) +
              subtest::parse_corpus_folder("sami", SUB_FORMAT_SAMI, allowed);
  // Skips only when all three folders together give no file.
  if (files == 0) GTEST_SKIP() << "no corpus at " << SUB_CORPUS;
}

// These rows pin the number of cues alone; times and text of one of the files are looked at in
// SamiNormalCues below.
const known_file kKnown[] = {
    {"ttml_many_cues", "ttml/subtitlesparser__ttml__Orange.is.the.new.black.s01e01.ttml", SUB_FORMAT_TTML, 813},
    {"ttml_ticks", "ttml/subtitlesparserv2__ttml__ttml-ticks.ttml", SUB_FORMAT_TTML, 6},
    {"ytxml_timedtext", "ytxml/subtitlesparser__ytxml__timedtext.xml", SUB_FORMAT_YTXML, 155},
    {"sami_normal", "sami/sami-parser__sami__normal.smi", SUB_FORMAT_SAMI, 3},
    {"sami_many_cues", "sami/pycaption__sami__example.sami", SUB_FORMAT_SAMI, 1847},
};

class MarkupKnownFiles : public ::testing::TestWithParam<known_file> {};

TEST_P(MarkupKnownFiles, CueCount) { subtest::expect_known_file(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Markup, MarkupKnownFiles, ::testing::ValuesIn(kKnown), subtest::case_name());

// A plain TEST that takes no parameter and runs once. It can share the suite name because the
// parameterized tests are registered under the prefix "Markup/".
TEST(MarkupKnownFiles, SamiNormalCues) {
  const std::string path = std::string(SUB_CORPUS) + "/sami/sami-parser__sami__normal.smi";
  // GTEST_SKIP returns from the test, so a missing corpus file is reported as skipped and does not
  // reach the parse below as empty text.
  if (!subtest::file_exists(path)) GTEST_SKIP() << "no corpus file " << path;
  ASSERT_EQ(subtest::parse(subtest::read_file(path), SUB_FORMAT_SAMI), SUB_OK);
  const std::vector<cue> got = cues();
  // Must be an ASSERT: the lines below index the vector, and a shorter one would be read out of
  // bounds.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].start, 6144);
  EXPECT_EQ(got[0].end, 10102);
  EXPECT_EQ(got[0].lines.size(), 3u);
  // The first cue ends at 10102, 7874 ms before this start, so a cue's end must not be stretched
  // to the start of the next one.
  EXPECT_EQ(got[1].start, 17976);
}

}  // namespace
