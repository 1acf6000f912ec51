// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF),
// as JSON text must be.
#pragma once

#include <cstddef>

// Length of the well-formed sequence that starts the n > 0 bytes at s, or 0
// when they start with an ill-formed one, whose maximal subpart (1 to 3 bytes)
// then goes to *bad.
inline size_t sub_utf8_sequence(const unsigned char *s, size_t n, size_t *bad) {
  unsigned char c = s[0];
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  if (c < 0x80) return 1;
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
  for (; k <= need && k < n; k++) {
    unsigned char b = s[k];
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) break;
  }
  if (k > need) return need + 1;
  *bad = k;
  return 0;
}
