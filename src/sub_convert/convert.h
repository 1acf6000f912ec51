// The writers: each turns the cues of a view into one target format in a
// buffer. They share the options, the time arithmetic and the order of cues
// defined here.
#pragma once

#include <cstdint>
#include <string_view>

#include "sub_convert/buffer.h"
#include "sub_convert/cue_view.h"
#include "sub_convert/styling.h"

enum class conv_target { srt, vtt, ass, lrc, json, text };

// The host's options with every default filled in (conv_options_defaults).
struct conv_options {
  int shift_ms;                // added to every time; times below 0 become 0
  int play_res_x, play_res_y;  // ASS canvas
  std::string_view font_name;  // ASS default style
  float font_size;             // ASS default style; for danmaku the size of a 25 comment
  int scroll_ms;               // danmaku: time a scrolling comment takes to cross
  int hold_ms;                 // danmaku: time a top or bottom comment stays
  float opacity;               // danmaku: 0 (invisible) to 1 (opaque)
  float lane_fill;             // danmaku: share of the height lanes may fill, 0 to 1
};

conv_options conv_options_defaults();

// Writes the whole view. False when memory ran out. dropped receives the
// number of cues left out because no danmaku lane was free (ASS only).
bool conv_write(conv_target target, const conv_cue_view &view, const conv_options &options, conv_buffer &out,
                int *dropped);

bool conv_write_srt(const conv_cue_view &view, const conv_options &options, conv_buffer &out);
bool conv_write_vtt(const conv_cue_view &view, const conv_options &options, conv_buffer &out);
bool conv_write_ass(const conv_cue_view &view, const conv_options &options, conv_buffer &out, int *dropped);
bool conv_write_lrc(const conv_cue_view &view, const conv_options &options, conv_buffer &out);
bool conv_write_json(const conv_cue_view &view, const conv_options &options, conv_buffer &out);
bool conv_write_text(const conv_cue_view &view, const conv_options &options, conv_buffer &out);

// A cue's time with the shift applied, within 0 to INT32_MAX.
int32_t conv_shifted(int ms, int shift_ms);

// h:mm:ss with at least hour_digits hour digits, then sep and the fraction
// in fraction_digits digits (3 milliseconds, 2 hundredths, truncated).
void conv_append_clock(conv_buffer &out, int32_t ms, int hour_digits, char sep, int fraction_digits);
// "start --> end" as SubRip and WebVTT write it: two-digit hours (more when
// needed), sep before the three digits of milliseconds.
void conv_append_clock_range(conv_buffer &out, int32_t start_ms, int32_t end_ms, char sep);

// The cue indices sorted by start time, equal starts in store order. False
// when memory ran out.
bool conv_order_by_start(const conv_cue_view &view, conv_array<int> &order);

// The plain text of a cue (lines joined by "\n") into out, through the
// styling model.
bool conv_plain_text(const conv_cue_view &view, int cue, conv_buffer &out);
