// UTF-16 and UTF-32 in either byte order. A lone or unpaired surrogate and a
// value above U+10FFFF are invalid; a code unit cut off by the end, or a high
// surrogate with no room for its pair, is cut.
#include <cstring>

#include "sub_charset/decoders.h"

namespace {

uint32_t unit16(const unsigned char *s, bool big_endian) {
  return big_endian ? (uint32_t{s[0]} << 8 | s[1]) : (uint32_t{s[1]} << 8 | s[0]);
}

uint32_t unit32(const unsigned char *s, bool big_endian) {
  return big_endian ? (uint32_t{s[0]} << 24 | uint32_t{s[1]} << 16 | uint32_t{s[2]} << 8 | s[3])
                    : (uint32_t{s[3]} << 24 | uint32_t{s[2]} << 16 | uint32_t{s[1]} << 8 | s[0]);
}

// Four code units below U+0080, tested at once: the bits that must be clear,
// laid out in memory order so that the test holds on any host.
uint64_t ascii_units_mask(bool big_endian) {
  const unsigned char lo = 0x80, hi = 0xFF;
  const unsigned char le[8] = {lo, hi, lo, hi, lo, hi, lo, hi}, be[8] = {hi, lo, hi, lo, hi, lo, hi, lo};
  uint64_t mask;
  memcpy(&mask, big_endian ? be : le, 8);
  return mask;
}

}  // namespace

size_t sub_utf16_bound(bool big_endian, const unsigned char *in, size_t len) {
  const uint64_t ascii_mask = ascii_units_mask(big_endian);
  size_t i = 0, bound = 0;
  for (; len - i >= 8; i += 8) {
    uint64_t block;
    memcpy(&block, in + i, 8);
    if (!(block & ascii_mask)) {
      bound += 4;
      continue;
    }
    for (size_t k = 0; k < 8; k += 2) {
      uint32_t u = unit16(in + i + k, big_endian);
      bound += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;  // a surrogate pair gives 4 of 6
    }
  }
  for (; len - i >= 2; i += 2) {
    uint32_t u = unit16(in + i, big_endian);
    bound += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
  }
  return i < len ? bound + 3 : bound;
}

sub_decode_step sub_decode_utf16(bool big_endian, const unsigned char *in, size_t len, char *out) {
  size_t i = 0, w = 0;
  const uint64_t ascii_mask = ascii_units_mask(big_endian);
  const size_t low_byte = big_endian ? 1 : 0;
  while (len - i >= 2) {
    if (len - i >= 8) {
      uint64_t block;
      memcpy(&block, in + i, 8);
      if (!(block & ascii_mask)) {
        for (size_t k = 0; k < 4; k++) out[w + k] = static_cast<char>(in[i + 2 * k + low_byte]);
        i += 8;
        w += 4;
        continue;
      }
    }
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
