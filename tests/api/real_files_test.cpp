// Real files on which the established readers (FFmpeg, pysubs2, ttconv,
// Media3) keep cues and text that a strict reading loses or merges: the
// number of cues they give, and the cue at the place that shows it. Each
// cue is found by its start time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "corpus_support.h"

using subtest::cue;
using subtest::cues;

namespace {

struct known_place {
  const char *name;
  const char *path;  // under SUB_CORPUS
  int format;
  int cue_count;
  cue expected;
};

const known_place kPlaces[] = {
    // A timing line right after a cue's text starts the next cue.
    {"srt_timing_line_without_blank_line",
     "srt/subtitlesparser__srt__20140115-204540_no_extension.srt",
     SUB_FORMAT_SRT,
     715,
     {472640, 473640, {"There is nothing wrong"}}},
    {"vtt_timing_line_without_blank_line",
     "vtt/webvtt-py__vtt__youtube_dl.vtt",
     SUB_FORMAT_VTT,
     4,
     {286470, 304080, {"yeah", "<c.colorCCCCCC>what</c>"}}},
    // Text after a blank line inside a cue stays with it; a numbered block
    // without its timecode is still dropped.
    {"srt_text_after_blank_line",
     "srt/jellyfin__srt__example2.srt",
     SUB_FORMAT_SRT,
     2,
     {1006465, 1009009, {"Una vez que la gente se entere", "de que ustedes est\xC3\xA1n aqu\xC3\xAD,"}}},
    {"srt_missing_timecode",
     "srt/androidx-media__srt__typical_missing_timecode.srt",
     SUB_FORMAT_SRT,
     2,
     {0, 1234, {"This is the first subtitle."}}},
    // A ':' before the hundredths.
    {"ass_colon_fraction",
     "ass/androidx-media__ass__typical.ass",
     SUB_FORMAT_ASS,
     3,
     {4560, 8900, {"This is the third subtitle, with a comma."}}},
    {"ass_colon_fraction_layers",
     "ass/androidx-media__ass__layer.ass",
     SUB_FORMAT_ASS,
     2,
     {13560, 15900, {"Layer negative."}}},
    // A UTF-32 byte-order mark, not taken for UTF-16's.
    {"srt_utf32_le_mark",
     "srt/pysrt__srt__bom-utf-32-le.srt",
     SUB_FORMAT_SRT,
     7,
     {6500, 9000, {"About 2 months ago I found myself on", "the comment section of YouTube"}}},
    {"srt_utf32_be_mark",
     "srt/pysrt__srt__bom-utf-32-be.srt",
     SUB_FORMAT_SRT,
     7,
     {6500, 9000, {"About 2 months ago I found myself on", "the comment section of YouTube"}}},
    // br breaks the line.
    {"ttml_br",
     "ttml/subtitlesparser__ttml__kYB8IZa5AuE.en.ttml",
     SUB_FORMAT_TTML,
     169,
     {12410, 16250, {"hey everyone if I had to choose just one\ntopic that makes all of the others and"}}},
    {"ttml_br_between_spans",
     "ttml/subtitlesparser__ttml__Orange.is.the.new.black.s01e01.ttml",
     SUB_FORMAT_TTML,
     813,
     {46796, 50007, {"Inspection des poux\nchez toutes les d\xC3\xA9tenues du dortoir D."}}},
    // Paragraphs timed by their context.
    {"ttml_begin_only", "ttml/navidrome__ttml__bom-test.ttml", SUB_FORMAT_TTML, 1, {0, 3000, {"BOM test line"}}},
    {"ttml_div_times",
     "ttml/androidx-media__ttml__inherit_begin_from_div.xml",
     SUB_FORMAT_TTML,
     6,
     {242000, 245000, {"nested"}}},
    {"ttml_timed_span",
     "ttml/imsc-tests__ttml__timing-on-span-001.ttml",
     SUB_FORMAT_TTML,
     1,
     {0, 10000, {"One line Subtitle."}}},
    {"ttml_untimed",
     "ttml/imsc-tests__ttml__unicode-non-bmp-character.ttml",
     SUB_FORMAT_TTML,
     1,
     {0, 3000, {"Hello, I am Mork from Ork \xF0\x9F\x98\x80"}}},
    {"ttml_untimed_two",
     "ttml/ttconv__ttml__lwsp_default.ttml",
     SUB_FORMAT_TTML,
     2,
     {0, 3000, {"hello my name\nis Mathilda"}}},
    {"ttml_seq_in_par",
     "ttml/imsc-tests__ttml__BasicTiming005.ttml",
     SUB_FORMAT_TTML,
     1,
     {0,
      15000,
      {"This text must start to appear at 1 seconds\n\n        and fade in to 10 seconds then fade out to 15 "
       "seconds"}}},
    {"ttml_seq_containers",
     "ttml/imsc-tests__ttml__MediaSeqTiming002.ttml",
     SUB_FORMAT_TTML,
     4,
     {15000, 20000, {"This text must appear at 15 seconds\nand be remain visible to 20 seconds,"}}},
    {"ttml_container_end_cuts",
     "ttml/imsc-tests__ttml__MediaParTiming002.ttml",
     SUB_FORMAT_TTML,
     3,
     {0, 10000, {"This text must appear at 5 seconds\nand remain visible to 10 seconds"}}},
};

class RealFiles : public ::testing::TestWithParam<known_place> {};

TEST_P(RealFiles, CueCountAndPlace) {
  const known_place &k = GetParam();
  subtest::expect_known_file({k.name, k.path, k.format, k.cue_count});
  if (IsSkipped() || HasFatalFailure()) return;
  const std::vector<cue> got = cues();
  auto at = std::find_if(got.begin(), got.end(), [&](const cue &c) { return c.start == k.expected.start; });
  ASSERT_NE(at, got.end()) << "no cue at " << k.expected.start;
  EXPECT_EQ(*at, k.expected);
}

INSTANTIATE_TEST_SUITE_P(Corpus, RealFiles, ::testing::ValuesIn(kPlaces), subtest::case_name());

}  // namespace
