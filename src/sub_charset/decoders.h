// The decoding loops of the built-in converter, one per family. Each decodes
// from the start of its input until a sequence it cannot decode or the end,
// writing at most 3 bytes of UTF-8 per input byte read (plus scratch up to 8
// bytes past what it writes, within that bound for the whole input).
#pragma once

#include <cstddef>
#include <cstdint>

#include "sub_charset/charset_tables.h"

enum sub_decode_stop {
  SUB_DECODE_END,            // all of the input is decoded
  SUB_DECODE_INVALID,        // the sequence at `read` is invalid
  SUB_DECODE_INVALID_WHOLE,  // the sequence ending at `read` is invalid
  SUB_DECODE_CUT,            // the sequence at `read` is cut off by the end
};

struct sub_decode_step {
  size_t read, written;
  sub_decode_stop stop;
};

sub_decode_step sub_decode_single_byte(const sub_charset_data::single_byte_page &page, const unsigned char *in,
                                       size_t len, char *out);
sub_decode_step sub_decode_multibyte(const sub_charset_data::multibyte_table &table, const unsigned char *in,
                                     size_t len, char *out);
sub_decode_step sub_decode_utf16(bool big_endian, const unsigned char *in, size_t len, char *out);
sub_decode_step sub_decode_utf32(bool big_endian, const unsigned char *in, size_t len, char *out);

// Upper bounds of the UTF-8 a conversion of the bytes writes, U+FFFD
// included, counted faster than the conversion runs, so that the output is
// allocated once at about its size.
size_t sub_single_byte_bound(const sub_charset_data::single_byte_page &page, const unsigned char *in, size_t len);
size_t sub_utf16_bound(bool big_endian, const unsigned char *in, size_t len);

// Writes the code point (below U+110000, not a surrogate) as UTF-8; returns
// the number of bytes.
inline size_t sub_put_utf8(char *out, uint32_t cp) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Whether a byte of the block is b (the zero-byte test after XOR with b).
inline bool sub_block_has_byte(uint64_t block, unsigned char b) {
  uint64_t x = block ^ (0x0101010101010101ull * b);
  return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
}

// Copies the run of ASCII bytes at the start of in to out, 8 at a time, up
// to the first of the two bytes `stop` (bytes below 80 that an encoding reads
// otherwise, as Shift_JIS does 5C and 7E; 80 where there are none); returns
// its length.
inline size_t sub_copy_ascii_run(const unsigned char *in, size_t len, char *out, const unsigned char stop[2]) {
  const bool stops = stop[0] < 0x80 || stop[1] < 0x80;
  size_t i = 0;
  for (; i + 8 <= len; i += 8) {
    uint64_t block;
    __builtin_memcpy(&block, in + i, 8);
    if (block & 0x8080808080808080ull) break;
    if (stops && (sub_block_has_byte(block, stop[0]) || sub_block_has_byte(block, stop[1]))) break;
    __builtin_memcpy(out + i, &block, 8);
  }
  for (; i < len && in[i] < 0x80 && in[i] != stop[0] && in[i] != stop[1]; i++) out[i] = static_cast<char>(in[i]);
  return i;
}
