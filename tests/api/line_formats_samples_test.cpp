// WebVTT, ASS/SSA, MicroDVD and SubViewer: the bundled samples cue by cue, and
// every corpus file of these formats parsed without a crash.
#include <gtest/gtest.h>

#include <filesystem>

#include "corpus_support.h"

using subtest::cue;
using subtest::cues;

namespace {

// The exact warning list for a sample whose bytes are not valid UTF-8 and which names no encoding.
// The samples with a byte-order mark, or in plain UTF-8, expect an empty list instead.
const std::vector<std::string> kCp1252 = {"encoding: auto-detected as CP1252 (invalid UTF-8)"};

using subtest::known_file;
using subtest::sample_case;

// Each row gives a test name, a path, the format to ask for, the expected cues and the expected
// warnings. The Windows-1252 rows name their format, while the byte-order mark rows leave it to
// detection. Text is expected as stored: WebVTT tags and "&amp;" stay, as do ASS override blocks
// and "\h". A cue may have no lines, as at 40332 ms, and one line may itself hold a newline, as in
// the SubViewer cue at 4000 ms.
const sample_case kSamples[] = {
    {"vtt_bom_crlf",
     "vtt/lecture_bom_crlf.vtt",
     SUB_FORMAT_AUTO,
     {{1000, 4000, {"<v Prof>Good morning, everyone.", "Today: entropy &amp; information."}},
      {4500, 7250, {"<c.note>Slides are online.</c>"}},
      {10000, 12500, {"NOTE that this line is cue text."}}},
     {}},
    {"vtt_cp1252",
     "vtt/french_cp1252.vtt",
     SUB_FORMAT_VTT,
     {{1000, 3000, {"Café crème, s'il vous plaît."}},
      {3500, 6000, {"Déjà vu à l'hôtel élégant.", "Très bien, garçon !"}}},
     kCp1252},
    {"ass_bom_crlf",
     "ass/episode_bom_crlf.ass",
     SUB_FORMAT_AUTO,
     {{1200, 3850, {"Wait, wait, wait", "where are you going?"}},
      {4000, 6500, {"{\\i1}Out.{\\i0} Back by\\hten."}},
      {62030, 65000, {"{\\pos(960,100)}日本語の字幕", "二行目"}}},
     {}},
    {"ssa_cp1252_crlf",
     "ass/legacy_cp1252.ssa",
     SUB_FORMAT_ASS,
     {{2000, 4500, {"Señor Muñoz, ¿qué tal?"}}, {5000, 7000, {"Mañana, a las ocho.", "¡Adiós, niña!"}}},
     kCp1252},
    {"microdvd_rate_cp1252_crlf",
     "microdvd/film_cp1252_crlf.sub",
     SUB_FORMAT_MICRODVD,
     {{1001, 3003, {"Où est la gare, s'il vous plaît ?"}},
      {4004, 7007, {"À gauche, après le café.", "Merci, très aimable."}},
      {8341, 10010, {"Déjà l'été... Ça passe vite, hélas."}},
      {40332, 41708, {}}},
     kCp1252},
    {"microdvd_brackets_bom",
     "microdvd/brackets_bom.sub",
     SUB_FORMAT_AUTO,
     {{0, 2000, {"Default rate, square brackets"}},
      {2400, 4000, {"Two", "lines"}},
      {5000, 6000, {"Mixed brackets — 日本"}}},
     {}},
    {"subviewer_cp1252_crlf",
     "subviewer/show_cp1252_crlf.sub",
     SUB_FORMAT_SUBVIEWER,
     {{1000, 3500, {"Bienvenue à bord,", "mesdames et messieurs."}},
      {4000, 6250, {"Ça commence très fort.\nDéjà fini ?"}},
      {8100, 9900, {"Là-bas, près du lac."}}},
     kCp1252},
    {"subviewer_bom",
     "subviewer/bom_lf.sub",
     SUB_FORMAT_AUTO,
     {{500, 2000, {"First", "cue"}}, {60000, 62000, {"你好", "世界"}}},
     {}},
};

class LineFormatSamples : public ::testing::TestWithParam<sample_case> {};

TEST_P(LineFormatSamples, ParseEndToEnd) { subtest::expect_sample(GetParam()); }

// The last argument builds each test's name from its row, so two rows must not end up with the
// same name.
INSTANTIATE_TEST_SUITE_P(LineFormats, LineFormatSamples, ::testing::ValuesIn(kSamples), subtest::case_name());

// The format is named for each folder, so this exercises the parsers and not detection.
TEST(LineFormatCorpus, EveryFileParsesWithEitherResult) {
  // A file without cues, or an empty one, is an accepted outcome; any other error code is not in
  // the list.
  const std::initializer_list<int> allowed = {SUB_OK, SUB_ERR_NO_CUES, SUB_ERR_EMPTY};
  int files = subtest::parse_corpus_folder("vtt", SUB_FORMAT_VTT, allowed) +
              subtest::parse_corpus_folder("ass", SUB_FORMAT_ASS, allowed) +
              subtest::parse_corpus_folder("microdvd", SUB_FORMAT_MICRODVD, allowed) +
              subtest::parse_corpus_folder("subviewer", SUB_FORMAT_SUBVIEWER, allowed);
  // Only the sum is checked: a checkout without the corpus skips, but a single folder that gives 0
  // goes unnoticed while another gives files.
  if (files == 0) GTEST_SKIP() << "no corpus at " << SUB_CORPUS;
}

// The last number is the expected cue count. It catches lost or extra cues, which the corpus test
// above accepts as long as the result code is allowed. The format comes from the row and not from
// the file extension: the MicroDVD brackets file ends in .srt.
const known_file kKnownFiles[] = {
    {"vtt_typical", "vtt/androidx-media__vtt__typical.vtt", SUB_FORMAT_VTT, 2},
    {"vtt_streaming", "vtt/webvtt-py__vtt__netflix_chicas_del_cable.vtt", SUB_FORMAT_VTT, 865},
    {"vtt_comments", "vtt/androidx-media__vtt__typical_with_comments.vtt", SUB_FORMAT_VTT, 2},
    {"ass_utf16le", "ass/androidx-media__ass__typical_utf16le.ass", SUB_FORMAT_ASS, 3},
    {"ssa_film", "ass/subtitlesparser__ass__HellBoy_2_The_Golden_Army.ssa", SUB_FORMAT_ASS, 849},
    {"microdvd_rate_cp1252", "microdvd/subtitlesparser__microdvd__Pirates_of_Caraibean_CD1.sub", SUB_FORMAT_MICRODVD,
     420},
    {"microdvd_brackets", "microdvd/subtitlesparser__microdvd__Game_of_Thrones_03x05_brackets.srt", SUB_FORMAT_MICRODVD,
     999},
    {"subviewer_cp1252", "subviewer/subtitlesparser__subviewer__battlestar.galactica.s03e09.ws.dsr.xvid-orenji.eng.sub",
     SUB_FORMAT_SUBVIEWER, 336},
    {"subviewer_negative_times", "subviewer/gaupol__subviewer__subviewer2.sub", SUB_FORMAT_SUBVIEWER, 8},
};

// A fixture of its own, because a parameterized suite has one parameter type and these rows are
// known_file, not sample_case.
class LineFormatKnownFiles : public ::testing::TestWithParam<known_file> {};

TEST_P(LineFormatKnownFiles, CueCount) { subtest::expect_known_file(GetParam()); }

INSTANTIATE_TEST_SUITE_P(LineFormats, LineFormatKnownFiles, ::testing::ValuesIn(kKnownFiles), subtest::case_name());

}  // namespace
