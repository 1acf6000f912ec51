#include "sub_util/numbers.h"

#include <locale.h>
#include <stdlib.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// The powers of ten that are exact doubles.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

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

constexpr uint64_t kOnes = 0x0101010101010101u;

// Sixteen bytes of text as two little-endian words.
struct block16 {
  uint64_t lo, hi;
};

// The n lowest bytes of a word set (n from 0 to 8).
uint64_t low_bytes(int n) { return n >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1; }

// The n lowest bytes of a block set (n from 0 to 16).
block16 bytes_below(int n) { return {low_bytes(n < 8 ? n : 8), low_bytes(n > 8 ? n - 8 : 0)}; }

// The bytes of a where mask is set, of b elsewhere.
block16 select(block16 mask, block16 a, block16 b) {
  return {(a.lo & mask.lo) | (b.lo & ~mask.lo), (a.hi & mask.hi) | (b.hi & ~mask.hi)};
}

// One bit for each byte of w that is not an ASCII digit (bit i for byte i).
// A byte x = b ^ '0' is a digit when x < 10: the low seven bits of x plus
// 0x76 reach the high bit otherwise, and no byte carries into the next.
unsigned non_digit_bits(uint64_t w) {
  uint64_t x = w ^ (0x30 * kOnes);
  uint64_t high = (((x & (0x7F * kOnes)) + 0x76 * kOnes) | x) & (0x80 * kOnes);
  return static_cast<unsigned>(((high >> 7) * 0x0102040810204080u) >> 56);
}

// The value of eight ASCII digits, the first the most significant.
uint64_t eight_digits(uint64_t w) {
  uint64_t v = w ^ (0x30 * kOnes);
  v = v * 10 + (v >> 8);
  return (((v & 0x000000FF000000FFu) * (100 + (uint64_t{1000000} << 32))) +
          (((v >> 16) & 0x000000FF000000FFu) * (1 + (uint64_t{10000} << 32)))) >>
         32;
}

// Plain decimals of at most fifteen digits that end inside the sixteen bytes
// at s, as times mostly are ("2.870", "578000.123", "25"), read with no
// branch a digit: the digits and the point are found with masks of two
// words, the point is squeezed out, and the digits, padded with zeros to
// sixteen, are combined by multiplication as eight ASCII digits commonly
// are. The mantissa so padded to fifteen digits, m * 10^(15 - digits), and
// the power of ten it is divided by are exact doubles whose quotient is the
// same real number as m / 10^fraction, so it rounds to the same bits. Null
// for any other shape (a sign, a point first, sixteen digits, an exponent),
// which the loop reads.
const char *read_short_decimal(const char *s, double *out) {
  if constexpr (std::endian::native != std::endian::little) return nullptr;
  block16 text;
  memcpy(&text.lo, s, 8);
  memcpy(&text.hi, s + 8, 8);
  const unsigned others = non_digit_bits(text.lo) | non_digit_bits(text.hi) << 8;
  if (!others) return nullptr;
  const int first = __builtin_ctz(others);  // the digits before the first other byte
  if (first == 0) return nullptr;
  const bool point = s[first] == '.';
  int last = first;  // where the number ends
  if (point) {
    const unsigned after = others & (~0u << (first + 1));
    if (!after) return nullptr;
    last = __builtin_ctz(after);
    const block16 moved = {text.lo >> 8 | text.hi << 56, text.hi >> 8};  // every byte one place down
    text = select(bytes_below(first), text, moved);
  }
  const unsigned char stop = static_cast<unsigned char>(s[last]) | 0x20;
  if (stop == 'e' || stop == 'x' || stop == 'p') return nullptr;
  const int digits = point ? last - 1 : last, fraction = point ? last - first - 1 : 0;
  text = select(bytes_below(digits), text, {0x30 * kOnes, 0x30 * kOnes});
  const uint64_t padded = (eight_digits(text.lo) * 100000000 + eight_digits(text.hi)) / 10;
  *out = static_cast<double>(padded) / kPow10[15 - digits + fraction];
  return s + last;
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
  if (n >= 16)
    if (const char *stop = read_short_decimal(s, out)) return static_cast<size_t>(stop - s);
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
