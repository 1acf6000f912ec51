#pragma once

#include <cstddef>

// WebVTT: reads the parse state's text into cues. SUB_OK, or SUB_ERR_NO_CUES
// with the message of sub_format_vtt.
int sub_parse_vtt(const char *text, size_t text_len);
