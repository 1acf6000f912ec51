#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The timing parameters in force while a TTML document is read: set from
// the tt, body and div start tags as they are met, never undone.
struct ttml_timing {
  int has_tick_rate;
  double tick_rate;  // ticks per second
  int has_frame_rate;
  double frame_rate;  // frames per second
  double frame_rate_multiplier;
};

// Reads an offset time ("1.5s", "2m30s", "500ms", "90", "25f", "10000t") in
// milliseconds, or -1 when the text is no readable offset time. Each term is
// truncated toward zero on its own. A term that is not finite, or a total
// beyond 2147483647 ms, is unreadable as well.
int64_t ttml_offset_ms(const char *s, const ttml_timing *timing);

// The default rates a time may fall back on, as bits.
constexpr unsigned char kTtmlDefaultTicks = 1;
constexpr unsigned char kTtmlDefaultFrames = 2;
// As ttml_offset_ms, except that a default rate raises no warning: its bit is
// set in *defaults instead (null: warn as ttml_offset_ms does).
int64_t ttml_offset_ms_noting(const char *s, const ttml_timing *timing, unsigned char *defaults);
// The same for a value given as its bytes (no NUL), such as an attribute
// value in place in its tag.
int64_t ttml_offset_ms_noting(std::string_view s, const ttml_timing *timing, unsigned char *defaults);
// Raises the warning of each default rate in `defaults`, once per parse.
void ttml_warn_defaults(unsigned char defaults);

// TTML/DFXP: one cue per p element with a usable span and text. SUB_OK, or
// SUB_ERR_NO_CUES with the message of sub_format_ttml.
int sub_parse_ttml(const char *text, size_t text_len);
