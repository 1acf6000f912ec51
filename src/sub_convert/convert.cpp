// What the writers share: defaults, times, the order of cues, dispatch.
#include "sub_convert/convert.h"

#include <algorithm>
#include <climits>
#include <cstring>

conv_options conv_options_defaults() {
  conv_options o{};
  o.shift_ms = 0;
  o.play_res_x = 1920;
  o.play_res_y = 1080;
  o.font_name = "Arial";
  o.font_size = 0;  // derived from the height by the ASS writer
  o.scroll_ms = 8000;
  o.hold_ms = 4000;
  o.opacity = 1.0f;
  o.lane_fill = 1.0f;
  return o;
}

// The sum is taken in 64 bits, so no shift can overflow it, then clamped to 0..INT32_MAX. A cue at
// 200-900 shifted by -1000 comes out as 0-0: the clamp can shorten a cue to nothing.
int32_t conv_shifted(int ms, int shift_ms) {
  int64_t t = static_cast<int64_t>(ms) + shift_ms;
  if (t < 0) return 0;
  if (t > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(t);
}

namespace {

// Fills from the last digit back, so short values get leading zeros (7 in 3 digits is "007").
// Digits beyond the count are lost, so the caller must pass a large enough one.
inline char *put_digits(char *at, uint32_t v, int digits) {
  for (int k = digits - 1; k >= 0; k--) {
    at[k] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return at + digits;
}

// h:mm:ss<sep>ff or fff at `at`, hours in at least hour_digits digits (at
// most four: a clock never passes 1193 hours); room for 14 bytes.
inline char *put_clock(char *at, int32_t ms, int hour_digits, char sep, int fraction_digits) {
  uint32_t t = ms < 0 ? 0 : static_cast<uint32_t>(ms);
  // These are running totals, not clock fields; the higher unit is subtracted as each is written.
  // 3723456 ms gives 3723 s, 62 min and 1 h, hence 62 - 60 = 02 and 3723 - 3720 = 03.
  uint32_t seconds = t / 1000, minutes = seconds / 60, hours = minutes / 60;
  uint32_t thousandths = t - seconds * 1000;
  int digits = std::max(hour_digits, hours >= 1000 ? 4 : hours >= 100 ? 3 : hours >= 10 ? 2 : 1);
  at = digits == 2 ? conv_put_two_digits(at, hours) : put_digits(at, hours, digits);
  *at++ = ':';
  at = conv_put_two_digits(at, minutes - hours * 60);
  *at++ = ':';
  at = conv_put_two_digits(at, seconds - minutes * 60);
  *at++ = sep;
  if (fraction_digits == 3) {
    *at++ = static_cast<char>('0' + thousandths / 100);
    return conv_put_two_digits(at, thousandths % 100);
  }
  // Hundredths are cut, not rounded: 999 becomes 99, so nothing has to carry into the seconds.
  return conv_put_two_digits(at, thousandths / 10);
}

}  // namespace

// Written in place: every subtitle writer puts two of these on each cue.
void conv_append_clock(conv_buffer &out, int32_t ms, int hour_digits, char sep, int fraction_digits) {
  if (!out.reserve(14)) return;
  char *end = put_clock(out.room(), ms, hour_digits, sep, fraction_digits);
  out.commit(static_cast<size_t>(end - out.room()));
}

void conv_append_clock_range(conv_buffer &out, int32_t start_ms, int32_t end_ms, char sep) {
  // Two clocks of at most 14 bytes and the 5-byte arrow. One reservation covers all of it, so the
  // buffer cannot move while `at` points into it.
  if (!out.reserve(33)) return;
  char *at = put_clock(out.room(), start_ms, 2, sep, 3);
  memcpy(at, " --> ", 5);
  at = put_clock(at + 5, end_ms, 2, sep, 3);
  out.commit(static_cast<size_t>(at - out.room()));
}

// Sorts indices, not cues; the stable sort keeps cues with equal starts in the view's order.
// Indices are appended to `order`, so it must come in empty.
bool conv_order_by_start(const conv_cue_view &view, conv_array<int> &order) {
  int n = view.cue_count();
  for (int i = 0; i < n; i++)
    if (!order.push(i)) return false;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return view.start_ms(a) < view.start_ms(b); });
  return true;
}

bool conv_plain_text(const conv_cue_view &view, int cue, conv_buffer &out) {
  conv_styled_cue styled;
  if (!styled.read(view, cue)) return false;
  styled.append_plain(out, "\n");
  return out.ok();
}

bool conv_write_text(const conv_cue_view &view, const conv_options &, conv_buffer &out) {
  conv_styled_cue styled;
  int n = view.cue_count();
  for (int i = 0; i < n; i++) {
    if (!styled.read(view, i)) return false;
    // A cue without lines is skipped before the separator, or it would leave a stray blank gap.
    if (styled.line_count() == 0) continue;
    styled.append_plain(out, "\n");
    out.append("\n\n", 2);
  }
  // Appends after a failed allocation are ignored, so this one test covers the whole loop.
  return out.ok();
}

bool conv_write(conv_target target, const conv_cue_view &view, const conv_options &options, conv_buffer &out,
                int *dropped) {
  // Cleared for every target, since only the ASS writer is handed the counter.
  if (dropped) *dropped = 0;
  switch (target) {
    case conv_target::srt: return conv_write_srt(view, options, out);
    case conv_target::vtt: return conv_write_vtt(view, options, out);
    case conv_target::ass: return conv_write_ass(view, options, out, dropped);
    case conv_target::lrc: return conv_write_lrc(view, options, out);
    case conv_target::json: return conv_write_json(view, options, out);
    case conv_target::text: return conv_write_text(view, options, out);
  }
  // Reached only when `target` matches no case above.
  return false;
}
