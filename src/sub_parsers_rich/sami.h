#pragma once

#include <cstddef>

// SAMI: one cue per SYNC with a start time and non-empty caption text, each
// lasting until the next sync. SUB_OK with the format id stored; else
// SUB_ERR_NO_CUES with "SAMI: no <SYNC" or "no SAMI cues", or SUB_ERR_NOMEM.
int sub_parse_sami(const char *text, size_t text_len);
