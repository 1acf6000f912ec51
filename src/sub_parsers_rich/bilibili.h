#pragma once

#include <cstddef>

// Bilibili XML danmaku: reads the parse state's text into cues, one per <d>
// element in document order. SUB_OK with the format id stored, or
// SUB_ERR_NO_CUES with "no Bilibili danmaku". The text ends at its first NUL.
int sub_parse_bilibili(const char *text, size_t text_len);
