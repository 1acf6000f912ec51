// String helpers shared by every parser. They work on NUL-terminated byte
// strings, fold the ASCII letters A-Z only (no locale), and treat exactly TAB,
// LF, CR and SPACE as white space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Owned copies (malloc); null for a null argument or when memory ran out.
char *sub_strdup(const char *s);
// Copies exactly n bytes (the caller guarantees they are readable) and a NUL.
char *sub_strndup(const char *s, size_t n);

// Removes leading and trailing TAB, LF, CR and SPACE in place. Null is ignored.
void sub_trim_inplace(char *s);

// Whole-string equality under ASCII case folding; two nulls are equal.
int sub_str_ieq(const char *a, const char *b);
// 1 when s begins with prefix under ASCII case folding; null gives 0.
int sub_str_istart(const char *s, const char *prefix);
// First case-insensitive occurrence of needle in haystack, or null. An empty
// or null needle gives the haystack.
char *sub_str_casestr(const char *haystack, const char *needle);

inline bool sub_is_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline unsigned char sub_ascii_lower(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 0x20) : c;
}
inline bool sub_is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// n bytes equal under ASCII case folding (both must be readable).
inline bool sub_mem_ieq(const char *a, const char *b, size_t n) {
  for (size_t i = 0; i < n; i++)
    if (sub_ascii_lower(static_cast<unsigned char>(a[i])) != sub_ascii_lower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

#if defined(__SSE2__)
// 0xFF in each lane of the 16 bytes at `at` that is one of the wanted bytes.
template <typename... Wanted>
inline __m128i sub_hits_16(const char *at, Wanted... wanted) {
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
  __m128i hits = _mm_setzero_si128();
  ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8(wanted)))), ...);
  return hits;
}

// Bit i set when at[i] is one of the wanted bytes, for the 16 bytes at at.
template <typename... Wanted>
inline uint64_t sub_mask_of_16(const char *at, Wanted... wanted) {
  return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(sub_hits_16(at, wanted...))));
}
#endif

// Bit i set when p[i] is one of the wanted bytes, for n <= 64. SSE2 reads 16
// bytes at a time; a tail of a text of 16 bytes or more is read as the last
// 16 bytes, so no byte after p + n is touched. The byte loop is the portable
// path and reads texts shorter than 16 bytes.
template <typename... Wanted>
inline uint64_t sub_mask_of(const char *p, size_t n, Wanted... wanted) {
  uint64_t mask = 0;
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) mask |= sub_mask_of_16(p + i, wanted...) << i;
  if (i < n && n >= 16) return mask | (sub_mask_of_16(p + n - 16, wanted...) >> (i + 16 - n)) << i;
#endif
  for (; i < n; i++)
    if (((p[i] == wanted) || ...)) mask |= uint64_t{1} << i;
  return mask;
}

// True when any of the n bytes at p (any n) is one of the wanted bytes. SSE2
// reads 16 bytes at a time and a tail of a text of 16 bytes or more as its
// last 16 bytes, so no byte after p + n is touched; the byte loop is the
// portable path and reads texts shorter than 16 bytes.
template <typename... Wanted>
inline bool sub_has_any_of(const char *p, size_t n, Wanted... wanted) {
  size_t i = 0;
#if defined(__SSE2__)
  if (n >= 16) {
    __m128i hits = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) hits = _mm_or_si128(hits, sub_hits_16(p + i, wanted...));
    if (i < n) hits = _mm_or_si128(hits, sub_hits_16(p + n - 16, wanted...));
    return _mm_movemask_epi8(hits) != 0;
  }
#endif
  for (; i < n; i++)
    if (((p[i] == wanted) || ...)) return true;
  return false;
}

// Bit i set when p[i] == c, for the n bytes at p; n is at most 64. Fields
// split at a separator walk the bits instead of testing a byte at a time.
uint64_t sub_byte_mask(const char *p, size_t n, char c);
// The same for bytes equal to a or to b: one pass finds two separators.
uint64_t sub_byte_mask_either(const char *p, size_t n, char a, char b);
// ... and to any of a, b and c; inline, as the markup scans ask for it at
// every 64 bytes of content and every attribute value.
inline uint64_t sub_byte_mask_any(const char *p, size_t n, char a, char b, char c) {
  return sub_mask_of(p, n, a, b, c);
}
// sub_byte_mask_either, inline, for a text inside a larger block of which
// readable bytes from p on may be read (readable >= n). Where the block
// reaches on to the next multiple of 16 bytes, SSE2 reads whole 16-byte
// steps and drops the bits beyond n, with no tail to handle: a short text,
// the usual cue line, costs two or three steps and no call.
inline uint64_t sub_byte_mask_either_within(const char *p, size_t n, [[maybe_unused]] size_t readable, char a, char b) {
#if defined(__SSE2__)
  if (readable >= ((n + 15) & ~size_t{15})) {
    uint64_t mask = 0;
    for (size_t i = 0; i < n; i += 16) mask |= sub_mask_of_16(p + i, a, b) << i;
    return n < 64 ? mask & ((uint64_t{1} << n) - 1) : mask;
  }
#endif
  return sub_byte_mask_either(p, n, a, b);
}

// The view with TAB, LF, CR and SPACE removed at both ends. Inline: every
// line of every line-based format passes through it.
inline std::string_view sub_view_trim(std::string_view v) {
  size_t b = 0, e = v.size();
  while (b < e && sub_is_blank(static_cast<unsigned char>(v[b]))) b++;
  while (e > b && sub_is_blank(static_cast<unsigned char>(v[e - 1]))) e--;
  return v.substr(b, e - b);
}
// The view up to its first NUL byte: the line as a C-string copy would read.
std::string_view sub_view_cstr(std::string_view v);
// ASCII case-insensitive prefix test on a view.
inline bool sub_view_istart(std::string_view v, std::string_view prefix) {
  return v.size() >= prefix.size() && sub_mem_ieq(v.data(), prefix.data(), prefix.size());
}
// ASCII case-insensitive equality of two views.
inline bool sub_view_ieq(std::string_view a, std::string_view b) {
  return a.size() == b.size() && sub_view_istart(a, b);
}
