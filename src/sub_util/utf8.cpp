/*
 * Checks text for strict UTF-8 in one forward pass, and makes a copy with each ill-formed part
 * replaced by U+FFFD.
 */
#include "sub_util/utf8.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

bool sub_utf8_valid(const char *str, size_t n) {
  const auto *s = reinterpret_cast<const unsigned char *>(str);
  size_t i = 0;
  while (i < n) {
#if defined(__SSE2__)
    // ASCII, the common case, 16 bytes at a time.
    for (; i + 16 <= n; i += 16) {
      int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i)));
      if (high) {
        // The lowest set bit marks the first non-ASCII byte: a mask of 0x0008 moves i on by 3.
        i += static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(high)));
        break;
      }
    }
    // Blocks that end exactly at n leave no byte to read.
    if (i >= n) break;
#endif
    unsigned char c = s[i];
    if (c < 0x80) {
      i++;
    } else if (c < 0xC2) {
      // A stray continuation, or C0 or C1, which start only overlong forms.
      return false;
    } else if (c < 0xE0) {
      if (i + 1 >= n || (s[i + 1] & 0xC0) != 0x80) return false;
      i += 2;
    } else if (c < 0xF0) {
      if (i + 2 >= n) return false;
      // E0 below A0 would be overlong, ED above 9F a surrogate.
      unsigned char lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
      if (s[i + 1] < lo || s[i + 1] > hi || (s[i + 2] & 0xC0) != 0x80) return false;
      i += 3;
    } else if (c < 0xF5) {
      if (i + 3 >= n) return false;
      unsigned char lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
      if (s[i + 1] < lo || s[i + 1] > hi || (s[i + 2] & 0xC0) != 0x80 || (s[i + 3] & 0xC0) != 0x80) return false;
      i += 4;
    } else {
      return false;
    }
  }
  return true;
}

// out needs room for 3 * n bytes, as one bad byte can become three; no terminator is written.
size_t sub_utf8_repair(const char *str, size_t n, char *out) {
  const auto *s = reinterpret_cast<const unsigned char *>(str);
  size_t i = 0, o = 0;
  while (i < n) {
    size_t bad;
    size_t len = sub_utf8_sequence(s + i, n - i, &bad);
    if (len) {
      memcpy(out + o, s + i, len);
      o += len;
      i += len;
    } else {
      memcpy(out + o, "\xEF\xBF\xBD", 3);
      o += 3;
      // The byte that broke the sequence is read again: E2 82 41 gives one U+FFFD, then A.
      i += bad;
    }
  }
  return o;
}
