// The result document against yyjson's own writer: the same cues as a
// mutable yyjson document, written with no flags, must give the same bytes.
#include "sub_util/json.h"

#include <gtest/gtest.h>
#include <sub.h>
#include <yyjson.h>

#include <cstdlib>
#include <random>
#include <string>

#include "fuzz_check.h"
#include "sub_util/state.h"

namespace {

std::string reference_document() {
  yyjson_mut_doc *doc = yyjson_mut_doc_new(nullptr);
  yyjson_mut_val *root = yyjson_mut_obj(doc);
  yyjson_mut_doc_set_root(doc, root);
  yyjson_mut_obj_add_str(doc, root, "format", sub_format_name(g_sub.detected_format));
  yyjson_mut_val *cues = yyjson_mut_obj_add_arr(doc, root, "cues");
  for (int i = 0; i < g_sub.cue_count; i++) {
    const sub_cue &cue = g_sub.cues[i];
    yyjson_mut_val *obj = yyjson_mut_arr_add_obj(doc, cues);
    yyjson_mut_obj_add_int(doc, obj, "start", cue.start_ms);
    yyjson_mut_obj_add_int(doc, obj, "end", cue.end_ms);
    yyjson_mut_val *lines = yyjson_mut_obj_add_arr(doc, obj, "lines");
    for (int k = 0; k < cue.lines.count; k++) {
      const std::string line = cue.lines.items[k];
      const std::string repaired = fuzzcheck::repair_utf8(line.data(), line.size());
      yyjson_mut_arr_add_strncpy(doc, lines, repaired.data(), repaired.size());
    }
    if (cue.is_danmu) {
      yyjson_mut_obj_add_bool(doc, obj, "danmu", true);
      yyjson_mut_obj_add_int(doc, obj, "mode", cue.danmu_mode);
      yyjson_mut_obj_add_uint(doc, obj, "color", cue.danmu_color);
      yyjson_mut_obj_add_real(doc, obj, "fontsize", cue.danmu_fontsize);
    }
  }
  char *text = yyjson_mut_write(doc, 0, nullptr);
  std::string out = text ? text : "(yyjson refused the document)";
  free(text);
  yyjson_mut_doc_free(doc);
  return out;
}

std::string random_line(std::mt19937 &rng) {
  static const char *const kPieces[] = {
      "a", "Z",  " ", "\"",           "\\",   "/",    "\t",       "\n",     "\x01", "\x1f",  "\x7f",
      "é", "字", "😀", "\xED\xA0\x80", "\xFF", "\xC3", "\xE2\x82", "{\\i1}", "<i>",  "&amp;", "0123456789abcdef"};
  std::string line;
  int pieces = static_cast<int>(rng() % 40);
  for (int i = 0; i < pieces; i++) line += kPieces[rng() % (sizeof kPieces / sizeof kPieces[0])];
  return line;
}

class Json : public ::testing::Test {
 protected:
  void SetUp() override { sub_state_reset(); }
  void TearDown() override { sub_state_reset(); }
};

TEST_F(Json, MatchesYyjsonOnRandomCues) {
  std::mt19937 rng(42);
  const float sizes[] = {25.0f, 18.5f, 25.2f, 0.0f, -3.25f, 1e30f, 1e-7f, 123456.789f};
  for (int round = 0; round < 50; round++) {
    sub_state_reset();
    g_sub.detected_format = static_cast<int>(rng() % 11);
    int count = static_cast<int>(rng() % 60);
    for (int i = 0; i < count; i++) {
      int index = sub_cue_add(static_cast<int32_t>(rng()), static_cast<int32_t>(rng()));
      int lines = static_cast<int>(rng() % 4);
      for (int k = 0; k < lines; k++) sub_cue_add_line(index, random_line(rng).c_str());
      if (rng() % 3 == 0) {
        sub_cue &cue = g_sub.cues[index];
        cue.is_danmu = 1;
        cue.danmu_mode = static_cast<int32_t>(rng());
        cue.danmu_color = static_cast<uint32_t>(rng());
        cue.danmu_fontsize = sizes[rng() % (sizeof sizes / sizeof sizes[0])];
      }
    }
    ASSERT_EQ(sub_build_json(g_sub, sub_format_name(g_sub.detected_format)), 0);
    ASSERT_EQ(std::string(g_sub.result_json), reference_document()) << "round " << round;
  }
}

TEST_F(Json, EmptyStoreAndEmptyCue) {
  g_sub.detected_format = SUB_FORMAT_SRT;
  ASSERT_EQ(sub_build_json(g_sub, sub_format_name(g_sub.detected_format)), 0);
  EXPECT_STREQ(g_sub.result_json, R"({"format":"srt","cues":[]})");
  sub_cue_add(-5, 0);
  ASSERT_EQ(sub_build_json(g_sub, sub_format_name(g_sub.detected_format)), 0);
  EXPECT_STREQ(g_sub.result_json, R"({"format":"srt","cues":[{"start":-5,"end":0,"lines":[]}]})");
}

// A font size JSON cannot hold is written as null rather than losing the
// whole document.
TEST_F(Json, NonFiniteFontSizeIsNull) {
  g_sub.detected_format = SUB_FORMAT_BILIBILI;
  int index = sub_cue_add(0, 3000);
  g_sub.cues[index].is_danmu = 1;
  g_sub.cues[index].danmu_fontsize = __builtin_inff();
  ASSERT_EQ(sub_build_json(g_sub, sub_format_name(g_sub.detected_format)), 0);
  EXPECT_STREQ(
      g_sub.result_json,
      R"({"format":"bilibili","cues":[{"start":0,"end":3000,"lines":[],"danmu":true,"mode":0,"color":0,"fontsize":null}]})");
}

}  // namespace
