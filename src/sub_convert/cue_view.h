// What the converters read: a list of parsed cues, seen through a small
// interface so that the writers and the styling reader do not depend on where
// the cues are kept (a document of libsubdoc, or cues a test builds).
#pragma once

#include <cstdint>
#include <string_view>

struct conv_danmaku {
  bool is_danmaku;
  int mode;        // 1-3 scrolling, 4 bottom, 5 top, others as the file says
  uint32_t color;  // 0xRRGGBB
  float size;      // the file's font size, 25 by default
};

class conv_cue_view {
 public:
  virtual ~conv_cue_view() = default;
  // The SUB_FORMAT_* id the cues were read from; it decides how the markup
  // inside the lines is read.
  virtual int source_format() const = 0;
  virtual int cue_count() const = 0;
  virtual int start_ms(int cue) const = 0;
  virtual int end_ms(int cue) const = 0;
  virtual int line_count(int cue) const = 0;
  virtual std::string_view line(int cue, int k) const = 0;
  virtual conv_danmaku danmaku(int cue) const = 0;
};
