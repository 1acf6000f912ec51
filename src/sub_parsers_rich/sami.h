#pragma once

#include <cstddef>

// SAMI: one cue per SYNC with a start time and non-empty caption text, each
// lasting until the next sync. SUB_OK, SUB_ERR_NOMEM, or SUB_ERR_NO_CUES with
// one of the messages of sub_format_sami.
int sub_parse_sami(const char *text, size_t text_len);
