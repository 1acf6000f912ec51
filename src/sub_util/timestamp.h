// Clock-style times ("01:02:03,456", "1:02.5") to whole milliseconds.
// Every reader returns -1 when the text holds no time of its shape or when
// the total exceeds 2147483647 ms (596:31:23,647 is the last valid time).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

// The general reader. Skips everything before the first digit, reads
// h:m:s or m:s and an optional fraction after '.' or ','. Lenient (mode 0):
// the fraction may be missing. Strict (any other mode): a fraction separator
// must follow the last field. Whatever follows the time is ignored.
int sub_parse_hms_ms(const char *s, int mode);
// The same on a view: its end reads as the end of the text.
int sub_parse_hms_ms_view(std::string_view s, int mode);

// Strict sub_parse_hms_ms, for SubViewer's "hh:mm:ss.cc" halves.
int sub_parse_subviewer_time(const char *s);

// ASS/SSA "h:mm:ss.cc": blanks (space, TAB) may precede it, three fields are
// required, the fraction is optional and may follow a ':' as well as '.' or
// ',' ("0:00:04:56" is 4560 ms).
int sub_parse_ssa_time(const char *s);
// The same on a view: its end reads as the end of the text.
int sub_parse_ssa_time_view(std::string_view s);

// The 8 bytes at p (all readable) as one word, the first byte lowest, as on
// little-endian machines.
inline uint64_t sub_load8_le(const char *p) {
  uint64_t v;
  memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// An 8-byte pattern a fixed-position clock reader checks its bytes against,
// all 8 at once: '0' stands for any digit, '.' for either fraction separator
// ('.' or ','), any other byte for itself.
class sub_shape8 {
 public:
  consteval explicit sub_shape8(const char (&shape)[9]) {
    for (int i = 0; i < 8; i++) {
      auto byte = static_cast<unsigned char>(shape[i]);
      want_ |= uint64_t{byte} << (8 * i);
      digits_ |= uint64_t{shape[i] == '0' ? 0xFFu : 0u} << (8 * i);
      fold_ |= uint64_t{shape[i] == '.' ? 0x02u : 0u} << (8 * i);  // ',' | 0x02 is '.'
    }
  }
  // The 8 bytes at p (all readable) fit the shape.
  bool matches(const char *p) const { return matches(sub_load8_le(p)); }
  // The same for bytes loaded with sub_load8_le.
  bool matches(uint64_t v) const { return misfit(v) == 0; }
  // Zero when bytes loaded with sub_load8_le fit the shape, so that several
  // words are checked with one test of their misfits or'ed together.
  uint64_t misfit(uint64_t v) const {
    // Zero where a fixed byte matches, 0 to 9 where a digit stands at a
    // digit position. A byte of 0x80 or more fails on its own high bit, and
    // only such a byte can carry into its neighbour in the addition.
    uint64_t d = (v | fold_) ^ want_;
    constexpr uint64_t kHigh = 0x8080808080808080u, kAboveNine = 0x7676767676767676u;
    return (d & ~digits_) | (((d + kAboveNine) | d) & kHigh);
  }

 private:
  uint64_t want_ = 0, digits_ = 0, fold_ = 0;
};

// Two digits at p as a number (both known to be digits).
inline int sub_two_digits(const char *p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

// Digit values of a word from sub_load8_le whose digit bytes are checked:
// the low four bits of each byte, and of each byte with the one after it,
// ten times the first plus the second (no sum reaches the next byte).
inline uint64_t sub_word_digit_pairs(uint64_t word) {
  uint64_t d = word & 0x0F0F0F0F0F0F0F0Fu;
  return d * 10 + (d >> 8);
}

// The three digits at bytes at, at + 1 and at + 2 (at most 5) of such a word.
inline int sub_three_digits_word(uint64_t word, int at) {
  uint64_t pairs = sub_word_digit_pairs(word);
  return static_cast<int>((pairs >> (8 * at) & 0xFF) * 10 + (word >> (8 * at + 16) & 0x0F));
}

// The usual "h:mm:ss,mmm" (1 to 3 hour digits, exactly three fraction
// digits, '.' or ',') at the start of s, read at fixed positions: its length
// and the time, or 0 when s does not begin with that shape or the time is
// too large. sub_parse_hms_ms_view reads every such clock to the same time.
// Inline: SubRip and WebVTT read two per cue.
inline size_t sub_read_fixed_hms_ms(std::string_view s, int *ms) {
  // Two hour digits, the commonest: two words hold all, and the time cannot
  // be too large. Another spelling with this ':' cannot be a usual clock.
  constexpr size_t kTwoDigitClock = 12;
  constexpr sub_shape8 kClock("00:00:00"), kClockEnd("0:00.000");
  if (s.size() >= kTwoDigitClock && s[2] == ':') {
    uint64_t clock = sub_load8_le(s.data()), end = sub_load8_le(s.data() + kTwoDigitClock - 8);
    if (!kClock.matches(clock) || !kClockEnd.matches(end)) return 0;
    uint64_t pairs = sub_word_digit_pairs(clock);
    *ms = static_cast<int>((pairs & 0xFF) * 3600000 + (pairs >> 24 & 0xFF) * 60000 + (pairs >> 48 & 0xFF) * 1000) +
          sub_three_digits_word(end, 5);
    return kTwoDigitClock;
  }
  constexpr size_t kMaxHourDigits = 3, kTail = 10;  // ":mm:ss,mmm"
  constexpr sub_shape8 kTailHead(":00:00.0"), kTailEnd("0:00.000");
  auto digit = [&](size_t i) { return static_cast<unsigned char>(s[i] - '0') < 10; };
  size_t n = 0;
  int64_t hours = 0;
  for (; n <= kMaxHourDigits && n < s.size() && digit(n); n++) hours = hours * 10 + (s[n] - '0');
  if (n == 0 || n > kMaxHourDigits || s.size() < n + kTail) return 0;
  uint64_t head = sub_load8_le(s.data() + n), end = sub_load8_le(s.data() + n + 2);
  if (!kTailHead.matches(head) || !kTailEnd.matches(end)) return 0;
  uint64_t pairs = sub_word_digit_pairs(head);
  int64_t total = hours * 3600000 + static_cast<int64_t>((pairs >> 8 & 0xFF) * 60000 + (pairs >> 32 & 0xFF) * 1000) +
                  sub_three_digits_word(end, 5);
  if (total > INT32_MAX) return 0;
  *ms = static_cast<int>(total);
  return n + kTail;
}
