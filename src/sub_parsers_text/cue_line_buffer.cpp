/*
 * Appending does the cutting and copying, and clearing readies the buffer for another line without
 * freeing its memory.
 */
#include "sub_parsers_text/cue_line_buffer.h"

#include <cstdlib>
#include <cstring>

sub_cue_line_buffer::~sub_cue_line_buffer() { free(buf_); }

bool sub_cue_line_buffer::append(std::string_view piece) {
  // The length never exceeds the maximum, so this cannot wrap; a full line cuts the piece to
  // nothing and still succeeds.
  piece = piece.substr(0, SUB_CUE_LINE_MAX - len_);
  if (piece.empty()) return true;
  if (len_ == 0) {
    first_ = piece;
    len_ = piece.size();
    return true;
  }
  if (!copied_) {
    if (!buf_ && !(buf_ = static_cast<char *>(malloc(SUB_CUE_LINE_MAX)))) return false;
    memcpy(buf_, first_.data(), len_);
    copied_ = true;
  }
  memcpy(buf_ + len_, piece.data(), piece.size());
  len_ += piece.size();
  return true;
}

bool sub_cue_line_buffer::append_line_copied(std::string_view line) {
  if (len_ == 0) return append(line);
  // With one byte left, the line feed takes it and the line adds nothing.
  return (full() || append("\n")) && append(line);
}

void sub_cue_line_buffer::clear() {
  first_ = {};
  len_ = 0;
  copied_ = false;
}
