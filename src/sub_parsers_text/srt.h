#pragma once

#include <cstddef>

// SubRip: reads the parse state's text into cues. SUB_OK, or SUB_ERR_NO_CUES
// with the message of sub_format_srt.
int sub_parse_srt(const char *text, size_t text_len);
