// Our output read back by our own parsers gives the cues it was written
// from: same times to the target's precision, same plain text, same styling
// where the target carries it. Every bundled sample and corpus file that
// parses goes through every writer.
#include "convert_roundtrip.h"

#include <gtest/gtest.h>
#include <yyjson.h>

#include <filesystem>

#include "convert_support.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

std::vector<roundtrip::cue> summaries(const conv_cue_view &view) {
  std::vector<roundtrip::cue> out;
  conv_styled_cue styled;
  for (int i = 0; i < view.cue_count(); i++) {
    EXPECT_TRUE(styled.read(view, i));
    const conv_placement &p = styled.placement();
    roundtrip::cue c{view.start_ms(i), view.end_ms(i), {}, p.align, p.has_pos, p.x, p.y};
    for (size_t r = 0; r < styled.run_count(); r++) {
      const conv_run &run = styled.run(r);
      c.runs.push_back({static_cast<int>(run.line), std::string(styled.text(run)), run.style.flags, run.style.has_color,
                        run.style.color, std::string(styled.font(run.style)), run.style.size});
    }
    out.push_back(c);
  }
  return out;
}

// The JSON writer's document read with yyjson.
std::vector<roundtrip::cue> json_summaries(const std::string &json) {
  std::vector<roundtrip::cue> out;
  yyjson_doc *doc = yyjson_read(json.data(), json.size(), YYJSON_READ_ALLOW_INVALID_UNICODE);
  EXPECT_NE(doc, nullptr) << json.substr(0, 200);
  if (!doc) return out;
  yyjson_val *cues = yyjson_obj_get(yyjson_doc_get_root(doc), "cues");
  size_t i, n;
  yyjson_val *cue;
  yyjson_arr_foreach(cues, i, n, cue) {
    roundtrip::cue c{static_cast<int>(yyjson_get_int(yyjson_obj_get(cue, "start"))),
                     static_cast<int>(yyjson_get_int(yyjson_obj_get(cue, "end"))),
                     {},
                     static_cast<int>(yyjson_get_int(yyjson_obj_get(cue, "align"))),
                     yyjson_obj_get(cue, "pos") != nullptr,
                     static_cast<float>(yyjson_get_num(yyjson_arr_get(yyjson_obj_get(cue, "pos"), 0))),
                     static_cast<float>(yyjson_get_num(yyjson_arr_get(yyjson_obj_get(cue, "pos"), 1)))};
    size_t k, m;
    yyjson_val *span;
    yyjson_arr_foreach(yyjson_obj_get(cue, "spans"), k, m, span) {
      unsigned flags = (yyjson_get_bool(yyjson_obj_get(span, "italic")) ? roundtrip::italic : 0) |
                       (yyjson_get_bool(yyjson_obj_get(span, "bold")) ? roundtrip::bold : 0) |
                       (yyjson_get_bool(yyjson_obj_get(span, "underline")) ? roundtrip::underline : 0) |
                       (yyjson_get_bool(yyjson_obj_get(span, "strike")) ? roundtrip::strike : 0);
      const char *color = yyjson_get_str(yyjson_obj_get(span, "color"));
      const char *font = yyjson_get_str(yyjson_obj_get(span, "font"));
      c.runs.push_back(
          {static_cast<int>(yyjson_get_int(yyjson_obj_get(span, "line"))),
           std::string(yyjson_get_str(yyjson_obj_get(span, "text")), yyjson_get_len(yyjson_obj_get(span, "text"))),
           flags, color != nullptr, color ? static_cast<uint32_t>(strtoul(color + 1, nullptr, 16)) : 0,
           font ? font : "", static_cast<float>(yyjson_get_num(yyjson_obj_get(span, "size")))});
    }
    out.push_back(c);
  }
  yyjson_doc_free(doc);
  return out;
}

struct target_case {
  conv_target writer;
  roundtrip::target kept;
  int format;  // the parser that reads the output back
};

const target_case kTargets[] = {
    {conv_target::srt, roundtrip::target::srt, SUB_FORMAT_SRT},
    {conv_target::vtt, roundtrip::target::vtt, SUB_FORMAT_VTT},
    {conv_target::ass, roundtrip::target::ass, SUB_FORMAT_ASS},
    {conv_target::lrc, roundtrip::target::lrc, SUB_FORMAT_LRC},
    {conv_target::json, roundtrip::target::json, -1},
};

// Files whose text reads back differently for a reason of the target itself.
struct exception_case {
  const char *file;  // file name
  conv_target writer;
  const char *why;
};
const exception_case kExceptions[] = {
    {"ccl__bilibili__mikunoshoushitsu.xml", conv_target::srt,
     "a comment's text is an ASS event with override blocks; SRT has no escape, so they read back as styling"},
};

bool is_exception(const std::string &path, conv_target writer) {
  std::string name = fs::path(path).filename().string();
  for (const exception_case &e : kExceptions)
    if (name == e.file && writer == e.writer) return true;
  return false;
}

bool is_danmaku(const conv_cue_view &view) { return view.cue_count() > 0 && view.danmaku(0).is_danmaku; }

// Runs one file through every writer; false when it does not parse.
bool round_trip_file(const std::string &path) {
  const std::string data = subtest::read_file(path);
  if (sub_parse(data.data(), data.size(), SUB_FORMAT_AUTO, nullptr) != SUB_OK) return false;
  parsed_view view;
  const std::vector<roundtrip::cue> source = summaries(view);
  bool danmaku = is_danmaku(view);
  std::vector<std::string> outputs;
  for (const target_case &t : kTargets) outputs.push_back(convert_to(t.writer, view, conv_options_defaults()));
  for (size_t k = 0; k < std::size(kTargets); k++) {
    const target_case &t = kTargets[k];
    if (danmaku && t.writer == conv_target::ass) continue;  // laid out in lanes: its own test
    if (is_exception(path, t.writer)) continue;
    const std::string &out = outputs[k];
    std::vector<roundtrip::cue> back;
    if (t.format < 0) {
      back = json_summaries(out);
    } else if (!source.empty() && sub_parse(out.data(), out.size(), t.format, nullptr) == SUB_OK) {
      back = summaries(parsed_view());
    }
    roundtrip::expect_same(source, back, t.kept, path + " as " + sub_format_name(t.format < 0 ? 0 : t.format));
  }
  return true;
}

std::vector<std::string> files_under(const fs::path &dir) {
  std::vector<std::string> files;
  if (!fs::is_directory(dir)) return files;
  for (const auto &entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file() && entry.path().extension() != ".json" && entry.path().filename() != "MANIFEST.tsv" &&
        entry.path().filename() != "README.md")
      files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(ConvertRoundTrip, BundledSamplesComeBackFromEveryWriter) {
  int parsed = 0;
  for (const fs::path &dir : {fs::path(SUB_TEST_DATA), fs::path(SUB_EXAMPLES)})
    for (const std::string &file : files_under(dir)) parsed += round_trip_file(file);
  EXPECT_GE(parsed, 18);
}

TEST(ConvertRoundTrip, CorpusFilesComeBackFromEveryWriter) {
  std::vector<std::string> files = files_under(SUB_CORPUS);
  if (files.empty()) GTEST_SKIP() << "no corpus at " << SUB_CORPUS;
  int parsed = 0;
  for (const std::string &file : files) parsed += round_trip_file(file);
  RecordProperty("parsed", parsed);
  EXPECT_GE(parsed, 240) << "of " << files.size();
}

}  // namespace
