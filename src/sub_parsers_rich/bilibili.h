#pragma once

#include <cstddef>

// Bilibili XML danmaku: reads the parse state's text into cues, one per <d>
// element in document order. SUB_OK, SUB_ERR_NOMEM, or SUB_ERR_NO_CUES with
// the message of sub_format_bilibili. The text ends at its first NUL.
int sub_parse_bilibili(const char *text, size_t text_len);
