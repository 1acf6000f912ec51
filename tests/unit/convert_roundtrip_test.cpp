// Our output read back by our own parsers gives the cues it was written
// from: same times to the target's precision, same plain text, same styling
// where the target carries it. Every bundled sample and corpus file that
// parses goes through every writer.
#include "convert_roundtrip.h"

#include <gtest/gtest.h>

#include "convert_support.h"
#include "test_support.h"

namespace {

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
    if (roundtrip::is_exception(path, t.kept)) continue;
    const std::string &out = outputs[k];
    std::vector<roundtrip::cue> back;
    if (t.format < 0) {
      back = roundtrip::json_summaries(out);
    } else if (!source.empty() && sub_parse(out.data(), out.size(), t.format, nullptr) == SUB_OK) {
      back = summaries(parsed_view());
    }
    roundtrip::expect_same(source, back, t.kept, path + " as " + sub_format_name(t.format < 0 ? 0 : t.format));
  }
  return true;
}

TEST(ConvertRoundTrip, BundledSamplesComeBackFromEveryWriter) {
  int parsed = 0;
  for (const char *dir : {SUB_TEST_DATA, SUB_EXAMPLES})
    for (const std::string &file : roundtrip::files_under(dir)) parsed += round_trip_file(file);
  EXPECT_GE(parsed, 18);
}

TEST(ConvertRoundTrip, CorpusFilesComeBackFromEveryWriter) {
  std::vector<std::string> files = roundtrip::files_under(SUB_CORPUS);
  if (files.empty()) GTEST_SKIP() << "no corpus at " << SUB_CORPUS;
  int parsed = 0;
  for (const std::string &file : files) parsed += round_trip_file(file);
  RecordProperty("parsed", parsed);
  EXPECT_GE(parsed, 240) << "of " << files.size();
}

}  // namespace
