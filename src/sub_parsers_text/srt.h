#pragma once

#include <cstddef>

// SubRip: reads the parse state's text into cues. SUB_OK with the format id
// stored, or SUB_ERR_NO_CUES with "no SRT cues".
int sub_parse_srt(const char *text, size_t text_len);
