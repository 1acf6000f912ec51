#include "sub_util/utf8.h"

#include <cstdint>
#include <cstring>

namespace {

// Length of the well-formed sequence at s[i..n), or 0 when none starts there;
// *bad then holds how many bytes form the maximal ill-formed subpart (>= 1).
size_t sequence_length(const unsigned char *s, size_t i, size_t n, size_t *bad) {
  unsigned char c = s[i];
  if (c < 0x80) return 1;
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    *bad = 1;
    return 0;
  }
  size_t k = 1;
  for (; k <= need; k++) {
    if (i + k >= n) break;
    unsigned char b = s[i + k];
    unsigned char low = k == 1 ? lo : 0x80, high = k == 1 ? hi : 0xBF;
    if (b < low || b > high) break;
  }
  if (k > need) return need + 1;
  *bad = k;
  return 0;
}

}  // namespace

bool sub_utf8_valid(const char *str, size_t n) {
  const auto *s = reinterpret_cast<const unsigned char *>(str);
  size_t i = 0;
  while (i < n) {
    while (i + 8 <= n) {
      uint64_t word;
      memcpy(&word, s + i, 8);
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= n) break;
    size_t bad;
    size_t len = sequence_length(s, i, n, &bad);
    if (!len) return false;
    i += len;
  }
  return true;
}

size_t sub_utf8_repair(const char *str, size_t n, char *out) {
  const auto *s = reinterpret_cast<const unsigned char *>(str);
  size_t i = 0, o = 0;
  while (i < n) {
    size_t bad;
    size_t len = sequence_length(s, i, n, &bad);
    if (len) {
      memcpy(out + o, s + i, len);
      o += len;
      i += len;
    } else {
      memcpy(out + o, "\xEF\xBF\xBD", 3);
      o += 3;
      i += bad;
    }
  }
  return o;
}
