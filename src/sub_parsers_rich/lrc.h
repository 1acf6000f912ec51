#pragma once

#include <cstddef>
#include <cstdint>

// LRC lyrics: reads the parse state's text into cues. SUB_OK, SUB_ERR_NOMEM,
// or SUB_ERR_NO_CUES with the message of sub_format_lrc.
int sub_parse_lrc(const char *text, size_t text_len);
// The same parse with the 64-bit lyric offsets it keeps for a text of 4 GiB
// or more, whatever the text's size.
int lrc_parse_with_wide_offsets(const char *text, size_t text_len);

// Entries are ordered by a key of their time and their collection index, so
// that equal times keep collection order before lrc_order settles them.
inline uint64_t lrc_key(int32_t time_ms, uint32_t index) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(time_ms) ^ 0x80000000u) << 32) | index;
}
inline int32_t lrc_key_time(uint64_t key) {
  return static_cast<int32_t>(static_cast<uint32_t>(key >> 32) ^ 0x80000000u);
}
inline uint32_t lrc_key_index(uint64_t key) { return static_cast<uint32_t>(key); }

// Sorts keys (built with lrc_key from collection indices 0 to n - 1) into
// the order of lrc's classic exchange sort as far as it shows in the cues:
// ascending times, and at the head of each run of equal times the entry that
// sort leaves there (for i, for j > i: swap when time j < time i). The rest
// of each run is in no particular order. O(n log n). Returns 0, or -1 when
// memory ran out (the keys are then sorted, but the runs are not settled).
int lrc_order(uint64_t *keys, size_t n);
