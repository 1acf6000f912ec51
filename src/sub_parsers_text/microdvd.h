#pragma once

#include <cstddef>

// MicroDVD: reads the parse state's text into cues. SUB_OK, SUB_ERR_NOMEM, or
// SUB_ERR_NO_CUES with the message of sub_format_microdvd.
int sub_parse_microdvd(const char *text, size_t text_len);
