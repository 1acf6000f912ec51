#pragma once

#include <cstddef>

// WebVTT: reads the parse state's text into cues. SUB_OK with the format id
// stored, or SUB_ERR_NO_CUES with "no VTT cues".
int sub_parse_vtt(const char *text, size_t text_len);
