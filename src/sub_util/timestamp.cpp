#include "sub_util/timestamp.h"

#include <cstdint>
#include <cstring>

#include "sub_util/state.h"
#include "sub_util/strings.h"

namespace {

// Any field at or above this makes the total too large for 32 bits, so the
// digits beyond it need not be accumulated: the value saturates here.
constexpr int64_t kFieldLimit = int64_t{1} << 31;

// A read position in a text that ends at its length as at a NUL.
struct cursor {
  const char *p;
  const char *end;
  char peek(size_t ahead = 0) const { return static_cast<size_t>(end - p) > ahead ? p[ahead] : '\0'; }
  bool digit(size_t ahead = 0) const { return sub_is_digit(static_cast<unsigned char>(peek(ahead))); }
};

// Reads a run of digits (at least one must be there) and advances.
int64_t read_field(cursor &c) {
  int64_t v = 0;
  for (; c.digit(); c.p++) {
    if (v < kFieldLimit) v = v * 10 + (*c.p - '0');
  }
  return v;
}

// Fraction digits after the separator: the first three count, as
// milliseconds; one digit is tenths and two are hundredths.
int64_t read_fraction(cursor &c) {
  int64_t ms = 0;
  int digits = 0;
  for (; c.digit(); c.p++) {
    if (digits < 3) {
      ms = ms * 10 + (*c.p - '0');
      digits++;
    }
  }
  for (; digits > 0 && digits < 3; digits++) ms *= 10;
  return ms;
}

int total_or_invalid(int64_t h, int64_t m, int64_t s, int64_t frac) {
  if (h >= kFieldLimit || m >= kFieldLimit || s >= kFieldLimit) return -1;
  int64_t total = h * 3600000 + m * 60000 + s * 1000 + frac;
  return total > SUB_MAX_MS ? -1 : static_cast<int>(total);
}

bool is_fraction_separator(char c) { return c == '.' || c == ','; }

// The fixed-position readings see at most this many hour digits.
constexpr size_t kFixedHourDigits = 3;

// The count of hour digits s begins with, 0 when none or more than three;
// their value goes to hours.
size_t leading_hours(std::string_view s, int64_t &hours) {
  size_t n = 0;
  hours = 0;
  for (; n <= kFixedHourDigits && n < s.size() && sub_is_digit(static_cast<unsigned char>(s[n])); n++)
    hours = hours * 10 + (s[n] - '0');
  return n > kFixedHourDigits ? 0 : n;
}

// What follows the hours in ASS's "h:mm:ss.cc", as two overlapping words.
constexpr size_t kSsaTail = 9;
constexpr sub_shape8 kSsaTailHead(":00:00.0"), kSsaTailEnd("00:00.00");

// ASS's own spelling at the start of s, read at fixed positions: true and
// the time, or false when s holds another spelling (a third fraction digit,
// a ':' before the fraction, four hour digits) or the time is too large.
bool read_fixed_ssa(std::string_view s, int *ms) {
  int64_t hours;
  size_t n = leading_hours(s, hours);
  if (n == 0 || s.size() < n + kSsaTail) return false;
  const char *tail = s.data() + n;
  if (!kSsaTailHead.matches(tail) || !kSsaTailEnd.matches(tail + 1)) return false;
  if (s.size() > n + kSsaTail && sub_is_digit(static_cast<unsigned char>(tail[kSsaTail]))) return false;
  int total =
      total_or_invalid(hours, sub_two_digits(tail + 1), sub_two_digits(tail + 4), sub_two_digits(tail + 7) * 10);
  if (total < 0) return false;
  *ms = total;
  return true;
}

// The usual spellings, "hh:mm:ss,mmm" and "hh:mm:ss.cc" (or with the other
// separator), read at once: three fraction digits are milliseconds (more
// are ignored, as in the general reader), two that end there hundredths.
constexpr size_t kUsualClockLength = 11;
constexpr sub_shape8 kUsualClockHead("00:00:00"), kUsualClockTail("00:00.00");

bool read_usual_clock(const cursor &c, int *ms) {
  if (c.end - c.p < static_cast<ptrdiff_t>(kUsualClockLength)) return false;
  const char *p = c.p;
  if (!kUsualClockHead.matches(p) || !kUsualClockTail.matches(p + 3)) return false;
  int whole = sub_two_digits(p) * 3600000 + sub_two_digits(p + 3) * 60000 + sub_two_digits(p + 6) * 1000 +
              sub_two_digits(p + 9) * 10;
  *ms = c.digit(kUsualClockLength) ? whole + (p[kUsualClockLength] - '0') : whole;
  return true;
}

}  // namespace

int sub_parse_hms_ms_view(std::string_view text, int mode) {
  cursor c{text.data(), text.data() + text.size()};
  while (c.p < c.end && *c.p && !c.digit()) c.p++;
  if (!c.digit()) return -1;
  int usual;
  if (read_usual_clock(c, &usual)) return usual;

  int64_t fields[3] = {0, 0, 0};
  int nfields = 0;
  fields[nfields++] = read_field(c);
  if (c.peek() != ':' || !c.digit(1)) return -1;
  c.p++;
  fields[nfields++] = read_field(c);
  if (c.peek() == ':') {
    if (!c.digit(1)) return -1;
    c.p++;
    fields[nfields++] = read_field(c);
  }

  int64_t frac = 0;
  if (is_fraction_separator(c.peek())) {
    c.p++;
    frac = read_fraction(c);
  } else if (mode != 0) {
    return -1;
  }
  if (nfields == 3) return total_or_invalid(fields[0], fields[1], fields[2], frac);
  return total_or_invalid(0, fields[0], fields[1], frac);
}

int sub_parse_hms_ms(const char *s, int mode) {
  return s ? sub_parse_hms_ms_view(std::string_view(s, strlen(s)), mode) : -1;
}

int sub_parse_subviewer_time(const char *s) { return sub_parse_hms_ms(s, 1); }

int sub_parse_ssa_time(const char *s) { return s ? sub_parse_ssa_time_view(std::string_view(s, strlen(s))) : -1; }

int sub_parse_ssa_time_view(std::string_view text) {
  cursor c{text.data(), text.data() + text.size()};
  while (c.peek() == ' ' || c.peek() == '\t') c.p++;
  int usual;
  if (read_fixed_ssa(std::string_view(c.p, static_cast<size_t>(c.end - c.p)), &usual)) return usual;
  int64_t fields[3];
  for (int i = 0; i < 3; i++) {
    if (!c.digit()) return -1;
    fields[i] = read_field(c);
    if (i < 2) {
      if (c.peek() != ':') return -1;
      c.p++;
    }
  }
  // Some writers put a ':' before the hundredths ("0:00:04:56"); players
  // read it as the fraction, so it is one here too.
  int64_t frac = 0;
  if (is_fraction_separator(c.peek()) || c.peek() == ':') {
    c.p++;
    frac = read_fraction(c);
  }
  return total_or_invalid(fields[0], fields[1], fields[2], frac);
}
