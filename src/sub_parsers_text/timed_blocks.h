// The block reader SubRip and WebVTT share: blank-line separated blocks, each
// made a cue by its timing line ("start --> end"), the lines after it being
// the cue's text.
#pragma once

#include <cstddef>
#include <string_view>

// Reads a timing line (trimmed, NUL-terminated): the arrow "-->", else
// "- >", else "->", with a time before and after it. Only the first 127 bytes
// before the arrow and 255 after it are read. Returns 1 and both times, or 0
// with the outputs untouched.
int srt_try_tc(const char *line, int *start_ms, int *end_ms);
// The same for a line view (no NUL needed).
bool srt_try_tc_view(std::string_view line, int *start_ms, int *end_ms);

// Tells whether a line ahead of a block's timing line is to be passed over
// without being tried as a timing line (WebVTT's keyword lines).
using sub_block_line_filter = bool (*)(std::string_view trimmed_line);

struct sub_block_rules {
  sub_block_line_filter skip_line;  // null: every line is tried
  // SubRip: a block without a timing line that follows a cue, and does not
  // begin with a line of digits (a cue that lost its timing line), holds
  // more text of that cue. WebVTT: a blank line always ends a cue.
  bool untimed_block_continues;
};

// Appends one cue per timing line that has at least one text line after it.
// A timing line starts a cue also inside a block; a digits-only line right
// before it is its cue number, not text of the cue before.
void sub_read_timed_blocks(const char *text, size_t text_len, const sub_block_rules &rules);
