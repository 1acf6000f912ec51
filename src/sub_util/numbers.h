// Numbers read from text exactly as the C library reads them in the "C"
// locale, whatever locale the host has set, and with every overflow defined.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// strtod / strtof in the C locale: leading white space, a sign, decimal or
// hexadecimal digits with a fraction and an exponent, "inf", "nan".
double sub_strtod(const char *s, char **end);
float sub_strtof(const char *s, char **end);
// The plain decimal that starts the n bytes at s (a sign, at most 19 digits
// with a point among or after them, no exponent), to the bits sub_strtod
// reads from the same bytes terminated: returns the bytes read, or 0 when
// they start with anything else or a number sub_strtod reads itself
// (white space, an exponent, hexadecimal, "inf", "nan", a mantissa beyond
// 2^53 or more than 22 fraction digits), *out then unchanged.
size_t sub_read_plain_decimal(const char *s, size_t n, double *out);
// atof: sub_strtod without the end pointer (0.0 when no number is read).
double sub_atof(const char *s);
// sub_atof with NaN and the infinities ("nan", "inf", "1e309") read as 0,
// like text that holds no number.
double sub_atof_finite(const char *s);

// atoi: white space, a sign, decimal digits; 0 when there are none. A value
// beyond the int range saturates at INT_MIN or INT_MAX.
int sub_atoi(const char *s);

// strtoul(s, nullptr, 10) on a 64-bit unsigned long: white space, a sign
// (a '-' negates modulo 2^64), digits; ULONG_MAX on overflow.
uint64_t sub_strtoul10(const char *s);

// The decimal digits that begin the 8 bytes at s, up to all eight, read
// without a branch per digit: returns how many there are (0 when s[0] is no
// digit) and puts their value in *value (0 then). All 8 bytes must be
// readable.
inline size_t sub_read_eight_digits(const char *s, uint64_t *value) {
  uint64_t w;
  memcpy(&w, s, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  // Each byte's value over '0' where it is a digit; the first byte that is
  // none gets its high bit in `other` (bytes after it may be wrong: only a
  // byte that is no digit carries into the next).
  uint64_t digits = w ^ 0x3030303030303030u;
  uint64_t other = ((digits + 0x7676767676767676u) | digits) & 0x8080808080808080u;
  *value = 0;
  if ((other & 0x80) != 0) return 0;
  size_t n = other ? static_cast<size_t>(__builtin_ctzll(other)) / 8 : 8;
  // The n digits moved to the top, zeros (leading zero digits) below, then
  // pairs, fours and eights of digits combined by multiplication.
  uint64_t x = digits << (8 * (8 - n));
  x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFu;
  x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFu;
  x = (x * 10000 + (x >> 32)) & 0xFFFFFFFFu;
  *value = x;
  return n;
}

// Truncates toward zero into int32, saturating at INT32_MIN and INT32_MAX;
// NaN gives 0. Inline: the parsers call it for every time they read.
inline int32_t sub_trunc_i32(double v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  if (v >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(v);
}
