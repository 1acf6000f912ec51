// Clock-style times ("01:02:03,456", "1:02.5") to whole milliseconds.
// Every reader returns -1 when the text holds no time of its shape or when
// the total exceeds 2147483647 ms (596:31:23,647 is the last valid time).
#pragma once

#include <string_view>

// The general reader. Skips everything before the first digit, reads
// h:m:s or m:s and an optional fraction after '.' or ','. Lenient (mode 0):
// the fraction may be missing. Strict (any other mode): a fraction separator
// must follow the last field. Whatever follows the time is ignored.
int sub_parse_hms_ms(const char *s, int mode);
// The same on a view: its end reads as the end of the text.
int sub_parse_hms_ms_view(std::string_view s, int mode);

// Strict sub_parse_hms_ms, for SubViewer's "hh:mm:ss.cc" halves.
int sub_parse_subviewer_time(const char *s);

// ASS/SSA "h:mm:ss.cc": blanks (space, TAB) may precede it, three fields are
// required, the fraction is optional and may follow a ':' as well as '.' or
// ',' ("0:00:04:56" is 4560 ms).
int sub_parse_ssa_time(const char *s);
// The same on a view: its end reads as the end of the text.
int sub_parse_ssa_time_view(std::string_view s);
