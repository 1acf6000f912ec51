// UTF-16 and UTF-32 in either byte order. A lone or unpaired surrogate and a
// value above U+10FFFF are invalid; a code unit cut off by the end, or a high
// surrogate with no room for its pair, is cut.
#include "sub_charset/decoders.h"

namespace {

uint32_t unit16(const unsigned char *s, bool big_endian) {
  return big_endian ? (uint32_t{s[0]} << 8 | s[1]) : (uint32_t{s[1]} << 8 | s[0]);
}

uint32_t unit32(const unsigned char *s, bool big_endian) {
  return big_endian ? (uint32_t{s[0]} << 24 | uint32_t{s[1]} << 16 | uint32_t{s[2]} << 8 | s[3])
                    : (uint32_t{s[3]} << 24 | uint32_t{s[2]} << 16 | uint32_t{s[1]} << 8 | s[0]);
}

}  // namespace

sub_decode_step sub_decode_utf16(bool big_endian, const unsigned char *in, size_t len, char *out) {
  size_t i = 0, w = 0;
  while (len - i >= 2) {
    uint32_t u = unit16(in + i, big_endian);
    if (u < 0x80) {
      out[w++] = static_cast<char>(u);
      i += 2;
      continue;
    }
    if (u < 0xD800 || u >= 0xE000) {
      w += sub_put_utf8(out + w, u);
      i += 2;
      continue;
    }
    if (u >= 0xDC00) return {i, w, SUB_DECODE_INVALID};
    if (len - i < 4) return {i, w, SUB_DECODE_CUT};
    uint32_t low = unit16(in + i + 2, big_endian);
    if (low < 0xDC00 || low >= 0xE000) return {i, w, SUB_DECODE_INVALID};
    w += sub_put_utf8(out + w, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
    i += 4;
  }
  return {i, w, i == len ? SUB_DECODE_END : SUB_DECODE_CUT};
}

sub_decode_step sub_decode_utf32(bool big_endian, const unsigned char *in, size_t len, char *out) {
  size_t i = 0, w = 0;
  for (; len - i >= 4; i += 4) {
    uint32_t u = unit32(in + i, big_endian);
    if (u >= 0x110000 || (u >= 0xD800 && u < 0xE000)) return {i, w, SUB_DECODE_INVALID};
    w += sub_put_utf8(out + w, u);
  }
  return {i, w, i == len ? SUB_DECODE_END : SUB_DECODE_CUT};
}
