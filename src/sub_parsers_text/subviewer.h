#pragma once

#include <cstddef>
#include <string_view>

// SubViewer 2: reads the parse state's text into cues. SUB_OK, SUB_ERR_NOMEM,
// or SUB_ERR_NO_CUES with one of the messages of sub_format_subviewer.
int sub_parse_subviewer(const char *text, size_t text_len);

// 1 when the line begins with "hh:mm:ss.cc,hh:mm:ss.cc" (two digits each,
// nothing before it), else 0. Reads no further than the first mismatch.
int is_subviewer_ts(const char *line);
// The same for a line view.
bool is_subviewer_ts_view(std::string_view line);
