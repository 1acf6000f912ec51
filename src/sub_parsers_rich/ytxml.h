#pragma once

#include <cstddef>

// YouTube timed-text XML: one cue per text element with a positive duration
// and content. SUB_OK, or SUB_ERR_NO_CUES with the message of
// sub_format_ytxml.
int sub_parse_ytxml(const char *text, size_t text_len);
