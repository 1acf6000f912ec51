// Cue views for the converter tests: cues a test builds, and the cues of the
// last sub_parse.
#pragma once

#include <sub.h>

#include <string>
#include <vector>

#include "sub_convert/convert.h"

struct test_cue {
  int start, end;
  std::vector<std::string> lines;
  // A cue built without this field is no danmaku; the white colour then adds no styling.
  conv_danmaku danmaku{false, 1, 0xFFFFFF, 25.0f};
};

// Owns its cues, so the views returned by line() hold as long as this object does. Indexes are not
// checked; callers stay below cue_count() and line_count().
class test_view : public conv_cue_view {
 public:
  test_view(int format, std::vector<test_cue> cues) : format_(format), cues_(std::move(cues)) {}
  int source_format() const override { return format_; }
  int cue_count() const override { return static_cast<int>(cues_.size()); }
  int start_ms(int i) const override { return cues_[i].start; }
  int end_ms(int i) const override { return cues_[i].end; }
  int line_count(int i) const override { return static_cast<int>(cues_[i].lines.size()); }
  std::string_view line(int i, int k) const override { return cues_[i].lines[k]; }
  conv_danmaku danmaku(int i) const override { return cues_[i].danmaku; }

 private:
  int format_;
  std::vector<test_cue> cues_;
};

// The cues of the global parse state, as the last sub_parse left them.
class parsed_view : public conv_cue_view {
 public:
  // Nothing is stored here: every call asks the global state, so another sub_parse changes what an
  // existing parsed_view shows. Copy what is needed before parsing again.
  int source_format() const override { return sub_detected_format(); }
  int cue_count() const override { return sub_cue_count(); }
  int start_ms(int i) const override { return sub_cue_start_ms(i); }
  int end_ms(int i) const override { return sub_cue_end_ms(i); }
  int line_count(int i) const override { return sub_cue_line_count(i); }
  // The parser hands out a C string, so the view ends at its first zero byte.
  std::string_view line(int i, int k) const override { return sub_cue_line(i, k); }
  conv_danmaku danmaku(int i) const override {
    return {sub_cue_is_danmu(i) != 0, sub_cue_danmu_mode(i), sub_cue_danmu_color(i), sub_cue_danmu_fontsize(i)};
  }
};

inline std::string convert_to(conv_target target, const conv_cue_view &view, conv_options options,
                              int *dropped = nullptr) {
  conv_buffer out;
  // A failed write comes back as text, so a comparison with expected output fails and shows
  // "(failed)" in its message.
  if (!conv_write(target, view, options, out, dropped)) return "(failed)";
  return std::string(out.view());
}
