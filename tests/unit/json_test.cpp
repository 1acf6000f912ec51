// The result document against yyjson's own writer: the same cues as a
// mutable yyjson document, written with no flags, must give the same bytes.
#include "sub_util/json.h"

#include <gtest/gtest.h>
#include <sub.h>
#include <yyjson.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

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
      const std::string line(cue.lines.items[k].text, cue.lines.items[k].len);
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

// Every digit count of times, modes and colours, at both edges: the numbers
// of up to eight digits are stored eight bytes at once, longer ones in two
// parts.
TEST_F(Json, NumbersOfEveryLengthMatchYyjson) {
  std::vector<int64_t> values = {0, INT32_MIN, INT32_MAX, INT32_MIN + 1, UINT32_MAX, UINT32_MAX - 1};
  for (int64_t power = 10; power <= 1000000000; power *= 10)
    for (int64_t v : {power - 1, power, power + 1}) values.insert(values.end(), {v, -v});
  for (int bit = 1; bit < 32; bit++)
    for (int64_t v : {(int64_t{1} << bit) - 1, int64_t{1} << bit}) values.insert(values.end(), {v, -v});
  g_sub.detected_format = SUB_FORMAT_SRT;
  for (int64_t v : values) {
    int index = sub_cue_add(static_cast<int32_t>(v), static_cast<int32_t>(-v));
    sub_cue &cue = g_sub.cues[index];
    cue.is_danmu = 1;
    cue.danmu_mode = static_cast<int32_t>(v);
    cue.danmu_color = static_cast<uint32_t>(v);
    cue.danmu_fontsize = 25.0f;
  }
  ASSERT_EQ(sub_build_json(g_sub, "srt"), 0);
  ASSERT_EQ(std::string(g_sub.result_json), reference_document());
}

// Numbers written in runs, as the times of a file are: each number's digit
// count is guessed from the one before it in the same member, so a run
// crosses every digit count upwards and downwards, with many numbers either
// side of each edge (enough that the guessing goes on), and negative times.
TEST_F(Json, NumbersInRunsAcrossEveryDigitCountMatchYyjson) {
  std::vector<int64_t> rising;
  for (int64_t power = 10; power <= 1000000000; power *= 10)
    for (int64_t v = power - 100; v < power + 100; v++) rising.push_back(v);
  for (int64_t v = UINT32_MAX - 100; v <= UINT32_MAX; v++) rising.push_back(v);
  std::vector<int64_t> values = rising;
  values.insert(values.end(), rising.rbegin(), rising.rend());
  g_sub.detected_format = SUB_FORMAT_BILIBILI;
  for (int64_t v : values) {
    int32_t time = static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX));
    int index = sub_cue_add(time, -time);
    sub_cue &cue = g_sub.cues[index];
    cue.is_danmu = 1;
    cue.danmu_mode = static_cast<int32_t>(v % 8);
    cue.danmu_color = static_cast<uint32_t>(v);
    cue.danmu_fontsize = 25.0f;
  }
  ASSERT_EQ(sub_build_json(g_sub, "bilibili"), 0);
  ASSERT_TRUE(std::string(g_sub.result_json) == reference_document());
}

// A line longer than a piece is escaped piece by piece; every
// piece must end where the whole line would be escaped the same way: before
// a sequence, never inside one, whatever stands at the piece's edge.
// Start and end, and a comment's mode and colour, are made in pairs: runs of
// numbers of one length (which the guesses hold for), in which every digit
// takes every value at every place.
TEST_F(Json, TimesOfEveryDigitAtEveryPlaceMatchYyjson) {
  struct run {
    int32_t from;  // a time of the run's length; the run goes up to ten times it
    int32_t step;
  };
  const run runs[] = {{1, 1}, {10000, 9}, {10000000, 9000}, {100000000, 90001}, {1000000000, 100003}};
  g_sub.detected_format = SUB_FORMAT_SRT;
  for (const run &r : runs) {
    int64_t span = std::min<int64_t>(int64_t{r.from} * 9, INT32_MAX - r.from);
    for (int64_t i = 0; i < 10000 && i * r.step < span; i++) {
      int64_t start = r.from + i * r.step, end = r.from + (span - 1 - (i * 7919 % span));
      int index = sub_cue_add(static_cast<int32_t>(start), static_cast<int32_t>(end));
      sub_cue &cue = g_sub.cues[index];
      cue.is_danmu = 1;
      cue.danmu_mode = static_cast<int32_t>(start);
      cue.danmu_color = static_cast<uint32_t>(end);
    }
  }
  ASSERT_EQ(sub_build_json(g_sub, "srt"), 0);
  ASSERT_TRUE(std::string(g_sub.result_json) == reference_document());
}

TEST_F(Json, LongLinesInPiecesMatchYyjson) {
  const char *const edges[] = {"\xE5\xAD\x97", "\xF0\x9F\x98\x80",     "\xF0\x9F\x98\x80\x80",
                               "\xC3\xA9",     "\x80\x80\x80\x80\x80", "\xE2\x82",
                               "\"\\"};
  g_sub.detected_format = SUB_FORMAT_SRT;
  for (const char *edge : edges) {
    for (size_t at = 4090; at <= 4097; at++) {
      std::string line(20000, 'a');
      line.replace(at, strlen(edge), edge);
      line.replace(2 * at, strlen(edge), edge);
      ASSERT_EQ(sub_cue_add_line(sub_cue_add(0, 1), line.c_str()), 0);
    }
  }
  ASSERT_EQ(sub_build_json(g_sub, "srt"), 0);
  ASSERT_TRUE(std::string(g_sub.result_json) == reference_document());
}

// The block of a document is the block of the next one in the same state:
// no fresh memory to clear for each parse. Only a block much larger than its
// text is cut; beyond the bound on kept memory, and at the reset, it is
// given back.
TEST_F(Json, NextDocumentIsWrittenIntoTheBlockOfTheLast) {
  g_sub.detected_format = SUB_FORMAT_SRT;
  const std::string line(1000, 'a');
  for (int i = 0; i < 1000; i++) sub_cue_add_line(sub_cue_add(i, i + 1), line.c_str());
  ASSERT_EQ(sub_build_json(g_sub, "srt"), 0);
  const char *block = g_sub.result_json;
  EXPECT_GE(g_sub.result_json_cap, g_sub.result_json_len + 1);
  EXPECT_LE(g_sub.result_json_cap, g_sub.result_json_len + g_sub.result_json_len / 8 + 4096);

  sub_state_begin_parse();
  g_sub.detected_format = SUB_FORMAT_SRT;
  EXPECT_EQ(g_sub.result_json, nullptr);
  EXPECT_EQ(g_sub.json_spare, block);
  for (int i = 0; i < 1000; i++) sub_cue_add_line(sub_cue_add(i, i + 1), std::string(990, 'b').c_str());
  ASSERT_EQ(sub_build_json(g_sub, "srt"), 0);
  EXPECT_EQ(g_sub.result_json, block);
  EXPECT_EQ(g_sub.json_spare, nullptr);
  EXPECT_TRUE(std::string(g_sub.result_json) == reference_document());

  sub_state_begin_parse();
  g_sub.detected_format = SUB_FORMAT_SRT;
  sub_cue_add_line(sub_cue_add(0, 1), "short");
  ASSERT_EQ(sub_build_json(g_sub, "srt"), 0);
  EXPECT_EQ(std::string(g_sub.result_json), reference_document());
  EXPECT_LT(g_sub.result_json_cap, 4096 + 100u) << "a small document does not keep a large block";

  sub_state_reset();
  EXPECT_EQ(g_sub.result_json, nullptr);
  EXPECT_EQ(g_sub.json_spare, nullptr);
}

TEST_F(Json, BlockBeyondTheBoundIsGivenBack) {
  g_sub.result_json = static_cast<char *>(malloc(16));
  g_sub.result_json_cap = SUB_KEPT_MEMORY_MAX + 1;
  sub_state_begin_parse();
  EXPECT_EQ(g_sub.json_spare, nullptr);
  EXPECT_EQ(g_sub.result_json, nullptr);
}

// A document's state keeps nothing for a next parse it never has.
TEST_F(Json, StateThatParsesNoMoreDropsItsBlock) {
  sub_state other = sub_state_empty();
  {
    sub_state_scope scope(&other);
    sub_cue_add_line(sub_cue_add(0, 1), "x");
    ASSERT_EQ(sub_build_json(other, "srt"), 0);
    sub_state_begin_parse();
    EXPECT_NE(other.json_spare, nullptr);
  }
  EXPECT_EQ(g_sub.json_spare, nullptr);
  sub_state_drop_spares(other);
  EXPECT_EQ(other.json_spare, nullptr);
  sub_state_release(other);
}

// A document is written into the block of the last one as it is, whatever
// its size: one that runs short is grown for the rest of the document, and
// on from there as needed. Each step is one document in the same state;
// `same_block` asks that it fit the block left by the step before, with no
// growing, which a document written again into its own block (cut down or
// not) must do even where the worst case of its last cue exceeds the text.
TEST_F(Json, DocumentsOfEverySizeInTheBlockOfTheLast) {
  struct document {
    const char *what;
    int cues;
    std::string line;
    bool same_block;
    int lines = 1;  // of `line` in each cue, besides its number
  };
  const std::string escapes(200, '\x01');
  const std::string long_line = std::string(5000, 'l') + "\"";
  const document steps[] = {
      {"large, into no block", 3000, "a line of text", false},
      {"small, into the large block, which is cut", 10, "short", false},
      {"the same again, into the cut block", 10, "short", true},
      {"large, the block running short", 3000, "a line of text", false},
      {"the same again", 3000, "a line of text", true},
      {"six times longer than measured", 3000, escapes, false},
      {"the same again", 3000, escapes, true},
      {"small, cut again", 3, escapes, false},
      {"lines in pieces, into the small block", 40, long_line, false},
      {"the same again", 40, long_line, true},
      {"cues of many lines, line by line", 30, "a line of text", false, 400},
      {"the same again", 30, "a line of text", true, 400},
  };
  size_t last_cap = 0;
  for (const document &step : steps) {
    sub_state_begin_parse();
    g_sub.detected_format = SUB_FORMAT_SRT;
    for (int i = 0; i < step.cues; i++) {
      int index = sub_cue_add(i * 1000, i * 1000 + 999);
      for (int k = 0; k < step.lines; k++) sub_cue_add_line(index, step.line.c_str());
      sub_cue_add_line(index, std::to_string(i).c_str());
    }
    ASSERT_EQ(sub_build_json(g_sub, "srt"), 0) << step.what;
    ASSERT_TRUE(std::string(g_sub.result_json) == reference_document()) << step.what;
    EXPECT_LE(g_sub.result_json_cap, g_sub.result_json_len + g_sub.result_json_len / 8 + 4096) << step.what;
    if (step.same_block) {
      EXPECT_EQ(g_sub.result_json_cap, last_cap) << step.what;
    }
    last_cap = g_sub.result_json_cap;
  }
}

// Lines kept as views of a decoded text that is strict UTF-8, as a parse
// leaves them: each ended by a NUL written over the byte after it, and
// maybe crossing NULs that an earlier parser of the same text wrote. A view
// may begin or end inside a sequence, or hold a NUL written over one of its
// bytes; all of that must still be replaced, and the bytes to escape found
// at every place in and around the 16-byte blocks.
class JsonOfViews : public Json {
 protected:
  struct view {
    size_t at, len;
  };

  // Makes text the state's decoded text, known strict, with NULs written
  // at earlier_nuls, then stores the views (in order, each beginning after
  // the end byte of the last) and ends them, and checks the document.
  static void check(const std::string &text, const std::vector<size_t> &earlier_nuls, const std::vector<view> &views,
                    const std::string &what, bool strict = true) {
    sub_state_reset();
    ASSERT_EQ(fuzzcheck::repair_utf8(text.data(), text.size()) == text, strict) << what;
    auto *copy = static_cast<char *>(malloc(text.size() + SUB_TEXT_PADDING));
    memcpy(copy, text.data(), text.size());
    memset(copy + text.size(), 0, SUB_TEXT_PADDING);
    g_sub.text = copy;
    g_sub.text_len = text.size();
    g_sub.text_strict_utf8 = strict;
    for (size_t at : earlier_nuls) copy[at] = '\0';
    g_sub.detected_format = SUB_FORMAT_SRT;
    for (const view &v : views) {
      int index = sub_cue_add(static_cast<int32_t>(v.at), static_cast<int32_t>(v.len));
      ASSERT_EQ(sub_cue_add_line_n(index, copy + v.at, v.len), 0) << what;
      ASSERT_EQ(g_sub.cues[index].lines.items[0].text, copy + v.at) << what << ": not kept as a view";
    }
    sub_cues_terminate_views();
    ASSERT_EQ(sub_build_json(g_sub, "srt"), 0) << what;
    ASSERT_EQ(std::string(g_sub.result_json), reference_document()) << what;
  }
};

TEST_F(JsonOfViews, CutSequencesAndNulsAreReplaced) {
  // "é" is C3 A9, "字" E5 AD 97, "😀" F0 9F 98 80.
  const std::string text = "aé字😀b\"c\\d\te字é😀f";
  struct step {
    const char *what;
    std::vector<size_t> nuls;
    std::vector<view> views;
  };
  const step steps[] = {
      {"whole sequences", {}, {{0, 3}, {4, 3}, {8, 4}}},
      {"begins inside a sequence", {}, {{2, 5}, {9, 3}}},
      {"ends after a two-byte lead", {}, {{0, 2}}},
      {"ends inside a three-byte sequence", {}, {{0, 4}, {5, 1}}},
      {
          "ends inside a four-byte sequence",
          {},
          {{0, 7}},
      },
      {"ends one short of a four-byte sequence", {}, {{0, 9}}},
      {"ends on each escape", {}, {{0, 13}, {14, 2}, {17, 1}}},
      {"begins on an escape", {}, {{13, 10}}},
      {"an earlier NUL over a continuation", {2}, {{0, 12}}},
      {"an earlier NUL over a lead, then an escape", {4}, {{0, 16}}},
      {"an escape, then an earlier NUL", {17}, {{0, 26}}},
      {"an earlier NUL at the start", {0}, {{0, 5}}},
  };
  for (const step &s : steps) check(text, s.nuls, s.views, s.what);
}

// Odd rounds hold bytes that are not UTF-8, in a text not known to be
// strict: there a line goes as it is only up to its first byte from 0x80 up.
TEST_F(JsonOfViews, RandomViewsMatchYyjson) {
  static const char *const kPieces[] = {
      "a", " ", "é", "字", "😀", "\"", "\\", "\t", "\x7f", "0123456789abcdef", "\xFF", "\xC3", "\xED\xA0\x80"};
  constexpr size_t kStrictPieces = 10;
  std::mt19937 rng(7);
  for (int round = 0; round < 300; round++) {
    bool strict = round % 2 == 0;
    std::string text;
    while (text.size() < 400) text += kPieces[rng() % (strict ? kStrictPieces : sizeof kPieces / sizeof kPieces[0])];
    if (!strict) text += "\xFF";
    std::vector<size_t> nuls;
    for (int i = static_cast<int>(rng() % 4); i > 0; i--) nuls.push_back(rng() % text.size());
    std::vector<view> views;
    for (size_t at = rng() % 3; at < text.size(); at += 1 + rng() % 3) {
      size_t len = 1 + rng() % 48;
      if (at + len > text.size()) break;
      views.push_back({at, len});
      at += len;
    }
    check(text, nuls, views, "round " + std::to_string(round), strict);
  }
}

// A parser that rewrites the text in place (acfun's, as its last reader)
// leaves it no longer known to be strict, so that no line kept in it is
// taken to be.
TEST_F(JsonOfViews, TextRewrittenInPlaceIsNoLongerKnownStrict) {
  const std::string file = R"([[{"c":"1.0,255,1,25,u,1","m":"x\u00e9y"}]])";
  ASSERT_EQ(sub_parse(file.data(), file.size(), SUB_FORMAT_AUTO, nullptr), SUB_OK);
  EXPECT_TRUE(g_sub.text_strict_utf8);
  ASSERT_EQ(sub_parse(file.data(), file.size(), SUB_FORMAT_ACFUN, nullptr), SUB_OK);
  EXPECT_FALSE(g_sub.text_strict_utf8);
  EXPECT_STREQ(sub_result_json(), R"({"format":"acfun","cues":[{"start":1000,"end":4000,"lines":["xéy"],"danmu":true,)"
                                  R"("mode":1,"color":255,"fontsize":25.0}]})");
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
