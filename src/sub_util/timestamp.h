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

// The usual "h:mm:ss,mmm" (1 to 3 hour digits, exactly three fraction
// digits, '.' or ',') at the start of s, read at fixed positions: its length
// and the time, or 0 when s does not begin with that shape or the time is
// too large. sub_parse_hms_ms_view reads every such clock to the same time.
size_t sub_read_fixed_hms_ms(std::string_view s, int *ms);

// An 8-byte pattern a fixed-position clock reader checks its bytes against,
// all 8 at once: '0' stands for any digit, '.' for either fraction separator
// ('.' or ','), any other byte for itself.
class sub_shape8 {
 public:
  consteval explicit sub_shape8(const char (&shape)[9]) {
    std::array<unsigned char, 8> want{}, digits{}, fold{};
    for (int i = 0; i < 8; i++) {
      want[i] = static_cast<unsigned char>(shape[i]);
      digits[i] = shape[i] == '0' ? 0xFF : 0;
      fold[i] = shape[i] == '.' ? 0x02 : 0;  // ',' | 0x02 is '.'
    }
    want_ = std::bit_cast<uint64_t>(want);
    digits_ = std::bit_cast<uint64_t>(digits);
    fold_ = std::bit_cast<uint64_t>(fold);
  }
  // The 8 bytes at p (all readable) fit the shape.
  bool matches(const char *p) const {
    uint64_t v;
    memcpy(&v, p, sizeof v);
    // Zero where a fixed byte matches, 0 to 9 where a digit stands at a
    // digit position. A byte of 0x80 or more fails on its own high bit, and
    // only such a byte can carry into its neighbour in the addition.
    uint64_t d = (v | fold_) ^ want_;
    constexpr uint64_t kHigh = 0x8080808080808080u, kAboveNine = 0x7676767676767676u;
    return (d & ~digits_) == 0 && (((d + kAboveNine) | d) & kHigh) == 0;
  }

 private:
  uint64_t want_ = 0, digits_ = 0, fold_ = 0;
};

// Two digits at p as a number (both known to be digits).
inline int sub_two_digits(const char *p) { return (p[0] - '0') * 10 + (p[1] - '0'); }
