// JSON strings as yyjson writes them: the escapes JSON requires, and each
// ill-formed UTF-8 subpart replaced, 16 bytes at a time where SSE2 is there.
#include "sub_util/json_escape.h"

#include <cstdint>
#include <cstring>

#include "sub_util/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// One escaped character, in yyjson's spelling: the short forms where JSON has
// them, else \u00XX with upper-case hex digits.
char *put_escape(char *d, unsigned char c) {
  static const char kHex[] = "0123456789ABCDEF";
  *d++ = '\\';
  switch (c) {
    case '"': *d++ = '"'; return d;
    case '\\': *d++ = '\\'; return d;
    case '\b': *d++ = 'b'; return d;
    case '\t': *d++ = 't'; return d;
    case '\n': *d++ = 'n'; return d;
    case '\f': *d++ = 'f'; return d;
    case '\r': *d++ = 'r'; return d;
    default:
      memcpy(d, "u00", 3);
      d[3] = kHex[c >> 4];
      d[4] = kHex[c & 15];
      return d + 5;
  }
}

// A run of bytes from 0x80 up (text in other scripts) from s[i], checked
// sequence by sequence and copied at once, each ill-formed subpart written as
// U+FFFD. Returns where the run ends.
size_t put_multibyte_run(char *&d, const unsigned char *s, size_t i, size_t n) {
  size_t run = i;
  while (i < n && s[i] >= 0x80) {
    size_t bad = 0;
    size_t len = sub_utf8_sequence(s + i, n - i, &bad);
    if (len) {
      i += len;
      continue;
    }
    memcpy(d, s + run, i - run);
    d += i - run;
    memcpy(d, "\xEF\xBF\xBD", 3);
    d += 3;
    i += bad;
    run = i;
  }
  memcpy(d, s + run, i - run);
  d += i - run;
  return i;
}

// The byte at s[i] and the run of multi-byte sequences it may start.
size_t put_one(char *&d, const unsigned char *s, size_t i, size_t n) {
  unsigned char c = s[i];
  if (c >= 0x80) return put_multibyte_run(d, s, i, n);
  if (c >= 0x20 && c != '"' && c != '\\')
    *d++ = static_cast<char>(c);
  else
    d = put_escape(d, c);
  return i + 1;
}

#if defined(__SSE2__)
// 16 bytes from s[i]; where fewer than 16 may be read, the rest are zeros.
__m128i load_16(const unsigned char *s, size_t i, size_t readable) {
  if (readable - i >= 16) return _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
  unsigned char tail[16] = {};
  memcpy(tail, s + i, readable - i);
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(tail));
}

unsigned lanes(__m128i mask) { return static_cast<unsigned>(_mm_movemask_epi8(mask)); }
__m128i bytes(unsigned char c) { return _mm_set1_epi8(static_cast<char>(c)); }
__m128i is(__m128i v, unsigned char c) { return _mm_cmpeq_epi8(v, bytes(c)); }
// The lanes whose byte is c or more, c or less (as unsigned values).
__m128i at_least(__m128i v, unsigned char c) { return _mm_cmpeq_epi8(_mm_max_epu8(v, bytes(c)), v); }
__m128i at_most(__m128i v, unsigned char c) { return _mm_cmpeq_epi8(_mm_min_epu8(v, bytes(c)), v); }

// The n bytes at s written to d 16 at a time with their escapes, when they
// are well-formed UTF-8, which holds for nearly every line; null otherwise
// (what was written is then of no use). The test is made on bit masks of
// each block, one bit a byte: no byte is C0, C1 or above F4; every
// continuation byte (80-BF) is one of the 1 to 3 that the lead before it
// announces and every announced byte is one; the second bytes after E0, ED,
// F0 and F4 keep to their narrower ranges (no overlong forms, no surrogates,
// nothing above U+10FFFF). What a lead announces past its block carries into
// the next. A byte that needs an escape ends the block there: once it is
// written, the next block starts after it, with nothing announced (the byte
// is ASCII), and what the first block said about bytes past it is dropped.
char *escape_well_formed(char *d, const unsigned char *s, size_t n, size_t readable) {
  uint32_t wanted = 0;    // continuation bytes announced for this block
  uint32_t narrowed = 0;  // bit 0-3: the last block ended with E0, ED, F0, F4
  for (size_t i = 0; i < n;) {
    __m128i v = load_16(s, i, readable);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d), v);
    size_t left = n - i;
    unsigned valid = left >= 16 ? 0xFFFF : (1u << left) - 1;
    unsigned escapes = lanes(_mm_or_si128(at_most(v, 0x1F), _mm_or_si128(is(v, '"'), is(v, '\\')))) & valid;
    unsigned fault =
        lanes(_mm_or_si128(at_least(v, 0xF5), _mm_cmpeq_epi8(_mm_and_si128(v, bytes(0xFE)), bytes(0xC0)))) & valid;
    // Worked out for every block: a branch on whether a block holds a byte
    // from 0x80 up costs more than it saves, text in most scripts mixing both.
    unsigned high = lanes(v) & valid;
    unsigned cont = lanes(at_most(v, 0xBF)) & high;
    unsigned lead = high & ~cont;
    uint32_t announced =
        wanted | lead << 1 | (lanes(at_least(v, 0xE0)) & valid) << 2 | (lanes(at_least(v, 0xF0)) & valid) << 3;
    fault |= ((announced ^ cont) & valid) | (announced & ~valid & 0xFFFF);
    wanted = (announced & ~valid) >> 16;
    __m128i narrow = _mm_or_si128(_mm_or_si128(is(v, 0xE0), is(v, 0xED)), _mm_or_si128(is(v, 0xF0), is(v, 0xF4)));
    if ((lanes(narrow) & valid) | narrowed) {
      unsigned e0 = lanes(is(v, 0xE0)) & valid, ed = lanes(is(v, 0xED)) & valid;
      unsigned f0 = lanes(is(v, 0xF0)) & valid, f4 = lanes(is(v, 0xF4)) & valid;
      unsigned below_a0 = lanes(at_most(v, 0x9F)) & cont, below_90 = lanes(at_most(v, 0x8F)) & cont;
      fault |= ((e0 << 1 | (narrowed & 1)) & below_a0) | ((ed << 1 | (narrowed >> 1 & 1)) & cont & ~below_a0) |
               ((f0 << 1 | (narrowed >> 2 & 1)) & below_90) | ((f4 << 1 | (narrowed >> 3 & 1)) & cont & ~below_90);
      narrowed = (e0 >> 15) | (ed >> 15) << 1 | (f0 >> 15) << 2 | (f4 >> 15) << 3;
    }
    // The plain bytes up to the first escape, the end of the block or the
    // end of the text; a fault counts up to that byte, which a sequence cut
    // off there announces too.
    unsigned plain = static_cast<unsigned>(__builtin_ctz(escapes | (left >= 16 ? 1u << 16 : 1u << left)));
    if (fault & ((2u << plain) - 1)) return nullptr;
    d += plain;
    i += plain;
    if (plain < 16 && i < n) {
      d = put_escape(d, s[i++]);
      wanted = narrowed = 0;
    }
  }
  return wanted ? nullptr : d;
}

// Every other string: printable ASCII other than '"' and '\\' copied 16
// bytes at a time (bytes from 0x80 up compare below the space as signed
// values), the rest byte by byte.
char *escape_blocks(char *d, const unsigned char *s, size_t n, size_t readable) {
  for (size_t i = 0; i < n;) {
    __m128i v = load_16(s, i, readable);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d), v);
    __m128i special =
        _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)),
                     _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
    unsigned end_bit = n - i < 16 ? 1u << (n - i) : 1u << 16;
    size_t plain = static_cast<size_t>(__builtin_ctz(lanes(special) | end_bit));
    d += plain;
    i += plain;
    if (i < n && plain < 16) i = put_one(d, s, i, n);
  }
  return d;
}
#endif

}  // namespace

char *sub_json_escape(char *dst, const char *str, size_t n, size_t readable) {
  const auto *s = reinterpret_cast<const unsigned char *>(str);
#if defined(__SSE2__)
  if (char *end = escape_well_formed(dst, s, n, readable)) return end;
  return escape_blocks(dst, s, n, readable);
#else
  (void)readable;
  for (size_t i = 0; i < n;) i = put_one(dst, s, i, n);
  return dst;
#endif
}
