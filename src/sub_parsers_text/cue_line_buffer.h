// One cue line gathered from pieces that do not lie side by side in the text:
// MicroDVD text with its style groups cut out, SubViewer text lines joined
// with line feeds. A cue line holds at most SUB_CUE_LINE_MAX bytes; whatever
// goes beyond is cut without a message.
#pragma once

#include <cstddef>
#include <string_view>

#include "sub_util/state.h"

class sub_cue_line_buffer {
 public:
  sub_cue_line_buffer() = default;
  ~sub_cue_line_buffer();
  sub_cue_line_buffer(const sub_cue_line_buffer &) = delete;
  sub_cue_line_buffer &operator=(const sub_cue_line_buffer &) = delete;

  // Appends as much of piece as still fits. False only when the scratch
  // memory for a second piece could not be allocated.
  bool append(std::string_view piece);
  // Appends a line feed, unless the line is full, then as much of line as
  // still fits: two appends. A line that stands one line feed after the
  // line before it in the text (one piece or more joined so) extends the
  // view, and no copy starts.
  bool append_line(std::string_view line);
  std::string_view view() const { return copied_ ? std::string_view(buf_, len_) : first_; }
  size_t size() const { return len_; }
  bool full() const { return len_ == SUB_CUE_LINE_MAX; }
  void clear();

 private:
  // A line made of one piece (the usual case) is never copied: it stays a
  // view into the text until a second piece arrives.
  std::string_view first_;
  char *buf_ = nullptr;  // SUB_CUE_LINE_MAX bytes once needed, kept across clear()
  size_t len_ = 0;
  bool copied_ = false;
};
