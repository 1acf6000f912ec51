// Comma fields, number rules and the cue record shared by the danmaku formats.
#include "sub_parsers_rich/danmaku.h"

#include <cfloat>
#include <climits>

#include "sub_util/numbers.h"
#include "sub_util/state.h"

int sub_danmaku_split(char *s, char **fields, int max) {
  int count = 0;
  while (count < max) {
    while (*s == ',') s++;
    if (*s == '\0') break;
    fields[count++] = s;
    while (*s != ',' && *s != '\0') s++;
    if (*s == '\0') break;
    *s++ = '\0';
  }
  return count;
}

float sub_danmaku_fontsize(const char *field) { return sub_danmaku_fontsize_of(sub_atof_finite(field)); }

float sub_danmaku_fontsize_of(double v) {
  if (v > static_cast<double>(FLT_MAX) || v < -static_cast<double>(FLT_MAX)) return 0.0f;
  return static_cast<float>(v);
}

uint32_t sub_danmaku_color(const char *field) { return sub_danmaku_color_of(sub_strtoul10(field)); }

uint32_t sub_danmaku_color_of(uint64_t v) { return static_cast<uint32_t>(v & 0xFFFFFFu); }

int32_t sub_danmaku_start_ms(double seconds) { return sub_trunc_i32(seconds * 1000.0); }

namespace {

constexpr int kMaxColourDigits = 19;  // below 2^64: no overflow rule
constexpr int kMaxModeDigits = 9;     // below INT_MAX: no saturation

constexpr int kMaxExactDigits = 15;  // below 2^53: an exact double
constexpr int kMaxSecondDigits = 10;
constexpr int kMaxDecimals = 9;

// The m / 10^decimals seconds as whole milliseconds and the rest, over
// 10^(decimals - 3); the divisions by constants are multiplications.
void split_milliseconds(uint64_t m, int decimals, uint64_t *whole, uint64_t *rest) {
  static constexpr uint64_t kScale[] = {1000, 100, 10, 1};
  *rest = 0;
  switch (decimals) {
    case 4: *whole = m / 10, *rest = m % 10; return;
    case 5: *whole = m / 100, *rest = m % 100; return;
    case 6: *whole = m / 1000, *rest = m % 1000; return;
    case 7: *whole = m / 10000, *rest = m % 10000; return;
    case 8: *whole = m / 100000, *rest = m % 100000; return;
    case 9: *whole = m / 1000000, *rest = m % 1000000; return;
    default: *whole = m * kScale[decimals]; return;
  }
}

// The decimal reading rounds s = m / 10^decimals once (to the nearest
// double, s'); sub_danmaku_start_ms rounds s' * 1000 once more and
// truncates. Each rounding moves a value by at most 2^-53 of it, so below
// 2^31 ms the product is within 2^-21 of the exact x, and a fraction of x
// lies at least 10^-6 from the integers around it (at most nine decimals):
// truncating the product gives x's whole part. A whole x (rest 0) is read
// back exactly when the product rounds to x: |s' * 1000 - x| <= 500 ulp(s),
// and x's neighbours lie 1024 ulp(s) away when x is below 1000 / 512 times
// the power of two under it (s is then ten binades below) and is no power
// of two itself (its lower neighbour lies half as far).
bool read_exactly(uint64_t x) {
  if (x == 0) return true;
  int binade = 63 - __builtin_clzll(x);
  return (x & (x - 1)) != 0 && 512 * x < (uint64_t{1000} << binade);
}

// Appends the digits from q on (at most max of them) to m, moving q past
// them; returns how many. Where eight bytes remain they are read at once, so
// that a field's length costs no branch per digit (the lengths of times and
// colours vary from one comment to the next); a run of eight goes on a
// digit at a time.
__attribute__((always_inline)) inline int append_digits(const char *&q, const char *end, uint64_t &m, int max) {
  static constexpr uint64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  int count = 0;
  if (max >= 8 && end - q >= 8) {
    uint64_t v;
    size_t n = sub_read_eight_digits(q, &v);
    m = m * kPow10[n] + v;
    q += n;
    count = static_cast<int>(n);
    if (n < 8) return count;
  }
  for (; q < end && count < max && *q >= '0' && *q <= '9'; q++, count++) m = m * 10 + static_cast<uint64_t>(*q - '0');
  return count;
}

void set_defaults(sub_danmaku *d) {
  d->start_ms = 0;
  d->mode = SUB_DEFAULT_DANMAKU_MODE;
  d->color = SUB_DEFAULT_DANMAKU_COLOR;
  d->fontsize = SUB_DEFAULT_FONTSIZE;
}

// A cursor over comma fields that are plain numbers, each ended by a comma
// (passed) or the end of the string.
struct plain_fields {
  const char *p, *end;

  bool field_end() {
    if (p == end) return true;
    if (*p != ',') return false;
    p++;
    return true;
  }
  bool decimal(double *v) {
    size_t n = sub_read_plain_decimal(p, static_cast<size_t>(end - p), v);
    p += n;
    return n > 0 && field_end();
  }
  bool digits(uint64_t *v, int max_digits) {
    uint64_t x = 0;
    int count = append_digits(p, end, x, max_digits);
    *v = x;
    return count > 0 && field_end();
  }
  // Seconds as files write them ("268.260", "12.5", "3": a sign, digits, at
  // most nine decimals) read straight to milliseconds, where that gives what
  // the decimal reading and sub_danmaku_start_ms give: false, p unmoved,
  // where it may not.
  bool plain_seconds(int32_t *ms) {
    const char *q = p;
    bool negative = q < end && *q == '-';
    if (q < end && (*q == '-' || *q == '+')) q++;
    uint64_t m = 0;
    int digits = append_digits(q, end, m, kMaxSecondDigits), decimals = 0;
    if (q < end && *q == '.') decimals = append_digits(++q, end, m, kMaxDecimals);
    if (digits + decimals == 0 || (q < end && *q != ',')) return false;
    // The exact time, x = whole + rest / 10^(decimals - 3) milliseconds.
    uint64_t whole, rest;
    split_milliseconds(m, decimals, &whole, &rest);
    if (whole >= static_cast<uint64_t>(INT32_MAX) || (rest == 0 && !read_exactly(whole))) return false;
    *ms = static_cast<int32_t>(negative ? -static_cast<int64_t>(whole) : static_cast<int64_t>(whole));
    p = q;
    return field_end();
  }
  // A decimal field of digits alone reads as their value, which is what the
  // decimal reading makes of them (without its division then).
  bool whole_or_decimal(double *v) {
    const char *first = p;
    uint64_t x;
    if (digits(&x, kMaxExactDigits)) {
      *v = static_cast<double>(x);
      return true;
    }
    p = first;
    return decimal(v);
  }
  __attribute__((always_inline)) bool read(sub_danmaku_field field, sub_danmaku *d) {
    double v;
    uint64_t n;
    switch (field) {
      case sub_danmaku_field::time:
        if (plain_seconds(&d->start_ms)) return true;
        if (!decimal(&v)) return false;
        d->start_ms = sub_danmaku_start_ms(v);
        return true;
      case sub_danmaku_field::mode:
        if (!digits(&n, kMaxModeDigits)) return false;
        d->mode = static_cast<int32_t>(n);
        return true;
      case sub_danmaku_field::size:
        if (!whole_or_decimal(&v)) return false;
        d->fontsize = sub_danmaku_fontsize_of(v);
        return true;
      case sub_danmaku_field::colour:
        if (!digits(&n, kMaxColourDigits)) return false;
        d->color = sub_danmaku_color_of(n);
        return true;
    }
    return false;
  }
};

}  // namespace

int sub_danmaku_read_fields(char *s, const sub_danmaku_field *order, int count, sub_danmaku *d) {
  char *fields[kMaxDanmakuFields];
  int found = sub_danmaku_split(s, fields, count < kMaxDanmakuFields ? count : kMaxDanmakuFields);
  set_defaults(d);
  for (int i = 0; i < found; i++) {
    switch (order[i]) {
      case sub_danmaku_field::time: d->start_ms = sub_danmaku_start_ms(sub_atof_finite(fields[i])); break;
      case sub_danmaku_field::mode: d->mode = sub_atoi(fields[i]); break;
      case sub_danmaku_field::size: d->fontsize = sub_danmaku_fontsize(fields[i]); break;
      case sub_danmaku_field::colour: d->color = sub_danmaku_color(fields[i]); break;
    }
  }
  return found;
}

int sub_danmaku_read_plain(std::string_view s, const sub_danmaku_field *order, int count, sub_danmaku *d) {
  plain_fields f{s.data(), s.data() + s.size()};
  set_defaults(d);
  int read = 0;
  for (; read < count && read < kMaxDanmakuFields && f.p < f.end; read++)
    if (!f.read(order[read], d)) return -1;
  return read > 0 ? read : -1;
}

template <sub_danmaku_field... order>
size_t sub_danmaku_read_plain_prefix(std::string_view s, sub_danmaku *d) {
  static_assert(sizeof...(order) > 0 && sizeof...(order) <= kMaxDanmakuFields);
  plain_fields f{s.data(), s.data() + s.size()};
  set_defaults(d);
  // A field reads no byte past the one that ends it, and none of its bytes
  // is a quote or a backslash: what follows the fields changes nothing.
  bool read = ((f.p != f.end && f.read(order, d) && f.p[-1] == ',') && ...);
  return read ? static_cast<size_t>(f.p - s.data()) : 0;
}

template size_t sub_danmaku_read_plain_prefix<sub_danmaku_field::time, sub_danmaku_field::colour,
                                              sub_danmaku_field::mode, sub_danmaku_field::size>(std::string_view,
                                                                                                sub_danmaku *);

int sub_danmaku_add(const sub_danmaku &d, const char *text, size_t n) {
  int index = sub_cue_add(d.start_ms, sub_default_end_ms(d.start_ms));
  if (index < 0) return -1;
  sub_cue &cue = sub_cur().cues[index];
  cue.is_danmu = 1;
  cue.danmu_mode = d.mode;
  cue.danmu_color = d.color;
  cue.danmu_fontsize = d.fontsize;
  sub_cue_add_line_n(index, text, n);
  return index;
}
