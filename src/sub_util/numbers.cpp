#include "sub_util/numbers.h"

#include <locale.h>
#include <stdlib.h>

#include <climits>
#include <cmath>

namespace {

// The C library's own isspace in the C locale.
bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Plain decimals ("23.45", "-0.5", "25") are by far the most common numbers
// in timed text, and the C library takes some fifty nanoseconds for each.
// They are read here to the same bits: an integer mantissa below 2^53 and a
// power of ten up to 10^22 are both exact doubles, so their quotient is
// rounded once, correctly, as strtod rounds. Anything else (white space,
// exponents, hexadecimal, "inf", "nan", long mantissas) is left to strtod.
// The bytes are read while in_text(p) holds; returns the end of the number,
// or null when strtod has to decide.
template <typename InText>
const char *read_plain_decimal(const char *s, InText in_text, double *out) {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  auto digit_at = [&](const char *p) { return in_text(p) && *p >= '0' && *p <= '9'; };
  const char *p = s;
  bool negative = in_text(p) && *p == '-';
  if (in_text(p) && (*p == '-' || *p == '+')) p++;
  uint64_t mantissa = 0;
  int digits = 0, fraction = 0;
  for (; digit_at(p); p++, digits++) {
    if (digits == 19) return nullptr;
    mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
  }
  if (in_text(p) && *p == '.') {
    for (p++; digit_at(p); p++, digits++, fraction++) {
      if (digits == 19) return nullptr;
      mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    }
  }
  if (digits == 0 || fraction > 22 || mantissa > (uint64_t{1} << 53)) return nullptr;
  if (in_text(p) && (*p == 'e' || *p == 'E' || *p == 'x' || *p == 'X' || *p == 'p' || *p == 'P')) return nullptr;
  double v = static_cast<double>(mantissa) / kPow10[fraction];
  *out = negative ? -v : v;
  return p;
}

locale_t c_locale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

}  // namespace

double sub_strtod(const char *s, char **end) {
  double plain;
  if (const char *stop = read_plain_decimal(
          s, [](const char *) { return true; }, &plain)) {
    if (end) *end = const_cast<char *>(stop);
    return plain;
  }
  locale_t loc = c_locale();
  return loc ? strtod_l(s, end, loc) : strtod(s, end);
}

float sub_strtof(const char *s, char **end) {
  locale_t loc = c_locale();
  return loc ? strtof_l(s, end, loc) : strtof(s, end);
}

size_t sub_read_plain_decimal(const char *s, size_t n, double *out) {
  const char *stop = read_plain_decimal(
      s, [end = s + n](const char *p) { return p < end; }, out);
  return stop ? static_cast<size_t>(stop - s) : 0;
}

double sub_atof(const char *s) { return sub_strtod(s, nullptr); }

double sub_atof_finite(const char *s) {
  double v = sub_atof(s);
  return std::isfinite(v) ? v : 0.0;
}

int sub_atoi(const char *s) {
  while (is_c_space(*s)) s++;
  bool negative = *s == '-';
  if (*s == '-' || *s == '+') s++;
  int64_t v = 0;
  for (; *s >= '0' && *s <= '9'; s++) {
    v = v * 10 + (*s - '0');
    if (v > int64_t{INT_MAX} + 1) v = int64_t{INT_MAX} + 1;
  }
  if (negative) return static_cast<int>(-v);
  return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

uint64_t sub_strtoul10(const char *s) {
  while (is_c_space(*s)) s++;
  bool negative = *s == '-';
  if (*s == '-' || *s == '+') s++;
  uint64_t v = 0;
  bool overflow = false;
  for (; *s >= '0' && *s <= '9'; s++) {
    uint64_t digit = static_cast<uint64_t>(*s - '0');
    if (v > (UINT64_MAX - digit) / 10) overflow = true;
    v = v * 10 + digit;
  }
  if (overflow) return UINT64_MAX;
  return negative ? (~v + 1) : v;
}
