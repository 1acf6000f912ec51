// Detection's scan of a text examined whole (after a byte-order mark): every
// string a rule looks for, found wherever it stands among the 16-byte blocks
// and at the very end, and the near misses not taken for it.
#include <gtest/gtest.h>
#include <sub.h>

#include <string>
#include <vector>

#include "sub_api/detect.h"

namespace {

struct scan_case {
  const char *name;
  const char *start;  // the first bytes, which the prefix rules read
  const char *body;   // after a run of filler, ending the text
  std::vector<int> candidates;
};

const scan_case kCases[] = {
    {"srt", "1\n", "00:00:01,000 --> 00:00:02,000\nHello", {SUB_FORMAT_SRT}},
    {"arrow_at_the_end", "", "a ->", {SUB_FORMAT_SRT}},
    {"spaced_arrow_at_the_end", "", "a - >", {SUB_FORMAT_SRT}},
    {"sami", "", "<SAMI><BODY><SYNC Start=0>x", {SUB_FORMAT_SAMI}},
    {"sync_tag_at_the_end", "", "x <sync ", {SUB_FORMAT_SAMI}},
    {"bilibili", "", "<i><d p=\"1,1,25,1\">x</d></i>", {SUB_FORMAT_BILIBILI}},
    {"bilibili_spaced", "", "<i><d p =\"1\">x</d>", {SUB_FORMAT_BILIBILI}},
    {"ttml_tag", "", "<tt xmlns=\"http://www.w3.org/ns/ttml\">", {SUB_FORMAT_TTML}},
    {"ttml_word_at_the_end", "", "x TtMl", {SUB_FORMAT_TTML}},
    {"p_begin", "", "<P BEGIN=\"1s\">", {SUB_FORMAT_TTML}},
    {"youtube", "", "<transcript><text start=\"1\" dur=\"2\">x</text>", {SUB_FORMAT_YTXML}},
    {"youtube_dur_at_the_end", "", "<text start=\"1\" dur=", {SUB_FORMAT_YTXML}},
    {"youtube_attributes_before_the_element", "", "dur=1 start=2 <text ", {SUB_FORMAT_YTXML}},
    {"youtube_attributes_on_both_sides", "", "dur=1 <text start=2", {SUB_FORMAT_YTXML}},
    {"ass_section_at_the_end", "", "x\n[events]", {SUB_FORMAT_ASS}},
    {"ass_styles", "", "[V4+ Styles]\nFormat: Name", {SUB_FORMAT_ASS}},
    {"lrc_time_and_colon_later", "[0", "x:y]z", {SUB_FORMAT_LRC}},
    {"lrc_tag_later", "[", "[ti:Song]", {SUB_FORMAT_LRC}},
    {"microdvd_braces_later", "{1", "}{25}Hello", {SUB_FORMAT_MICRODVD}},
    {"acfun", "[{", "\"c\":\"1,2\",\"m\":\"hi\"}]", {SUB_FORMAT_ACFUN}},
    {"three_verdicts_after_a_bracket", "[0", "-> x:y]z [events]", {SUB_FORMAT_ASS, SUB_FORMAT_LRC, SUB_FORMAT_SRT}},
    {"bracket_facts_without_a_bracket_start", "0", "[0:1] {2}{3} \"c\" \"m\" [ti: ->", {SUB_FORMAT_SRT}},
    {"near_misses", "", "star= sta du= dur \"c tml t-t -x [x <x \"m\" -", {}},
    {"lead_bytes_at_the_end", "", "x \"", {}},
    {"both_an_arrow_and_ttml", "", "--> ttml", {SUB_FORMAT_TTML, SUB_FORMAT_SRT}},
};

std::vector<int> candidates(const std::string &text) {
  int ids[SUB_FORMAT_COUNT];
  int n = sub_detect_candidates(text.data(), text.size(), ids);
  return std::vector<int>(ids, ids + n);
}

// Each case with 0 to 40 bytes of filler before its body, and with and
// without filler after the mark (which moves the first bytes too), so that
// every string stands at every place of a block.
TEST(DetectScan, EveryStringAtEveryPlaceOfTheBlocks) {
  for (const scan_case &c : kCases) {
    for (size_t filler = 0; filler <= 40; filler++) {
      for (const char *fill : {"x", "\xC3\xA9 "}) {
        std::string middle;
        while (middle.size() < filler) middle += fill;
        std::string text = "\xEF\xBB\xBF" + std::string(c.start) + middle + c.body;
        EXPECT_EQ(candidates(text), c.candidates) << c.name << " after " << middle.size() << " bytes of filler";
      }
    }
  }
}

// A long text examined whole, with what decides at its very end.
TEST(DetectScan, WholeTextAfterAByteOrderMark) {
  std::string prose;
  while (prose.size() < 100000) prose += "Sometimes the students during the test set the data store: ";
  EXPECT_EQ(candidates("\xEF\xBB\xBF" + prose), (std::vector<int>{}));
  EXPECT_EQ(candidates("\xEF\xBB\xBF" + prose + "->"), (std::vector<int>{SUB_FORMAT_SRT}));
  EXPECT_EQ(candidates("\xEF\xBB\xBF[" + prose + "[ti:x]"), (std::vector<int>{SUB_FORMAT_LRC}));
}

}  // namespace
