// What the two danmaku formats share: a comment's attributes arrive as one
// string of comma-separated numbers, and every comment becomes a cue of the
// default duration (SUB_DEFAULT_DURATION_MS) with a mode, a 24-bit colour and
// a font size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Splits s in place at commas the way strtok_r does: a run of commas is one
// separator and empty fields are skipped. Stores pointers to the first max
// non-empty fields (terminated in place) and returns how many were stored.
int sub_danmaku_split(char *s, char **fields, int max);

// The font size: sub_atof_finite narrowed to float; a value beyond the float
// range also reads as 0.
float sub_danmaku_fontsize(const char *field);
// The colour as strtoul base 10 reads it, low 24 bits only.
uint32_t sub_danmaku_color(const char *field);
// The same two rules for numbers already read (finite, and as strtoul reads
// them).
float sub_danmaku_fontsize_of(double v);
uint32_t sub_danmaku_color_of(uint64_t v);
// Seconds to milliseconds, times 1000 in double precision and truncated;
// beyond the int32 range the start saturates at INT32_MIN or INT32_MAX.
int32_t sub_danmaku_start_ms(double seconds);

struct sub_danmaku {
  int32_t start_ms;
  int32_t mode;
  uint32_t color;  // already masked to 0xRRGGBB
  float fontsize;
};

// The numbers of an attribute string, in the order a format lists them.
enum class sub_danmaku_field : uint8_t { time, mode, size, colour };
constexpr int kMaxDanmakuFields = 4;

// Splits the NUL-terminated s in place as sub_danmaku_split does and reads
// its first fields (up to kMaxDanmakuFields) as order names them into d:
// the time with sub_atof_finite and sub_danmaku_start_ms, the mode with
// sub_atoi, the size with sub_danmaku_fontsize, the colour with
// sub_danmaku_color. Missing fields keep the defaults (start 0). Returns how
// many fields s held, at most count.
int sub_danmaku_read_fields(char *s, const sub_danmaku_field *order, int count, sub_danmaku *d);
// The same reading, in one pass over the bytes of s, when its first fields
// are plain numbers with no empty field between them (a decimal time and
// size, digits for the mode and colour), each ended by a comma or the end of
// s. Returns the fields read, or -1 when s must be read by
// sub_danmaku_read_fields (d is then partly written).
int sub_danmaku_read_plain(std::string_view s, const sub_danmaku_field *order, int count, sub_danmaku *d);
// The same reading of the fields order names at the start of s, when each
// of them is ended by a comma: s may run on past them, into bytes that are
// no part of the string (its closing quote and beyond). Returns the bytes
// the fields take with their commas, or 0 when they are not all there so (d
// is then partly written). Instantiated for AcFun's order.
template <sub_danmaku_field... order>
size_t sub_danmaku_read_plain_prefix(std::string_view s, sub_danmaku *d);

// Appends the danmaku cue with its one line (n bytes without NUL, possibly
// empty). Returns its index, or -1 when the cue could not be added.
int sub_danmaku_add(const sub_danmaku &d, const char *text, size_t n);
