#include "sub_util/timestamp.h"

#include <cstdint>

#include "sub_util/strings.h"

namespace {

// Any field at or above this makes the total too large for 32 bits, so the
// digits beyond it need not be accumulated: the value saturates here.
constexpr int64_t kFieldLimit = int64_t{1} << 31;
constexpr int64_t kMaxTotal = INT32_MAX;

// Reads a run of digits at *p (at least one must be there) and advances.
int64_t read_field(const char *&p) {
  int64_t v = 0;
  for (; sub_is_digit(static_cast<unsigned char>(*p)); p++) {
    if (v < kFieldLimit) v = v * 10 + (*p - '0');
  }
  return v;
}

// Fraction digits after the separator: the first three count, as
// milliseconds; one digit is tenths and two are hundredths.
int64_t read_fraction(const char *&p) {
  int64_t ms = 0;
  int digits = 0;
  for (; sub_is_digit(static_cast<unsigned char>(*p)); p++) {
    if (digits < 3) {
      ms = ms * 10 + (*p - '0');
      digits++;
    }
  }
  for (; digits > 0 && digits < 3; digits++) ms *= 10;
  return ms;
}

int total_or_invalid(int64_t h, int64_t m, int64_t s, int64_t frac) {
  if (h >= kFieldLimit || m >= kFieldLimit || s >= kFieldLimit) return -1;
  int64_t total = h * 3600000 + m * 60000 + s * 1000 + frac;
  return total > kMaxTotal ? -1 : static_cast<int>(total);
}

bool is_fraction_separator(char c) { return c == '.' || c == ','; }

}  // namespace

int sub_parse_hms_ms(const char *s, int mode) {
  if (!s) return -1;
  const char *p = s;
  while (*p && !sub_is_digit(static_cast<unsigned char>(*p))) p++;
  if (!*p) return -1;

  int64_t fields[3] = {0, 0, 0};
  int nfields = 0;
  fields[nfields++] = read_field(p);
  if (*p != ':' || !sub_is_digit(static_cast<unsigned char>(p[1]))) return -1;
  p++;
  fields[nfields++] = read_field(p);
  if (*p == ':') {
    if (!sub_is_digit(static_cast<unsigned char>(p[1]))) return -1;
    p++;
    fields[nfields++] = read_field(p);
  }

  int64_t frac = 0;
  if (is_fraction_separator(*p)) {
    p++;
    frac = read_fraction(p);
  } else if (mode != 0) {
    return -1;
  }
  if (nfields == 3) return total_or_invalid(fields[0], fields[1], fields[2], frac);
  return total_or_invalid(0, fields[0], fields[1], frac);
}

int sub_parse_subviewer_time(const char *s) { return sub_parse_hms_ms(s, 1); }

int sub_parse_ssa_time(const char *s) {
  if (!s) return -1;
  const char *p = s;
  while (*p == ' ' || *p == '\t') p++;
  int64_t fields[3];
  for (int i = 0; i < 3; i++) {
    if (!sub_is_digit(static_cast<unsigned char>(*p))) return -1;
    fields[i] = read_field(p);
    if (i < 2) {
      if (*p != ':') return -1;
      p++;
    }
  }
  int64_t frac = 0;
  if (is_fraction_separator(*p)) {
    p++;
    frac = read_fraction(p);
  }
  return total_or_invalid(fields[0], fields[1], fields[2], frac);
}
