#pragma once

#include <cstddef>
#include <string_view>

// ASS/SSA: reads the [Events] section of the parse state's text into cues.
// SUB_OK, else SUB_ERR_NO_CUES with one of the messages of sub_format_ass.
int sub_parse_ass(const char *text, size_t text_len);

// Appends the lines of a dialogue text to cue index: a backslash followed by
// N or n is a hard break, every other byte is kept; empty lines are never
// appended, and a line is cut at 65535 bytes together with the rest of the
// text. A cue index of -1 appends nothing.
void ass_split_text_lines(int index, const char *text);
// The same for a text view (no NUL needed).
void ass_split_text_lines_view(int index, std::string_view text);
