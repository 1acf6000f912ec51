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
  // Inline: SubViewer calls it for every text line, and most lines are a
  // cue's first or follow it in the text.
  bool append_line(std::string_view line) {
    if (len_ == 0 && line.size() <= SUB_CUE_LINE_MAX) {
      first_ = line;
      len_ = line.size();
      return true;
    }
    // The pointers are compared first: only then is the byte between them
    // known to be the text's.
    if (!copied_ && len_ && line.data() == first_.data() + len_ + 1 && first_.data()[len_] == '\n' &&
        line.size() < SUB_CUE_LINE_MAX - len_) {
      len_ += 1 + line.size();
      first_ = {first_.data(), len_};
      return true;
    }
    return append_line_copied(line);
  }
  std::string_view view() const { return copied_ ? std::string_view(buf_, len_) : first_; }
  size_t size() const { return len_; }
  bool full() const { return len_ == SUB_CUE_LINE_MAX; }
  void clear();

 private:
  // A line made of one piece (the usual case) is never copied: it stays a
  // view into the text until a second piece arrives.
  // append_line's other ways: the first line when it is too long, or a line
  // that starts or continues a copy.
  bool append_line_copied(std::string_view line);

  std::string_view first_;
  char *buf_ = nullptr;  // SUB_CUE_LINE_MAX bytes once needed, kept across clear()
  size_t len_ = 0;
  bool copied_ = false;
};
