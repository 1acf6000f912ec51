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

int32_t conv_shifted(int ms, int shift_ms) {
  int64_t t = static_cast<int64_t>(ms) + shift_ms;
  if (t < 0) return 0;
  if (t > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(t);
}

namespace {

inline char *put_digits(char *at, uint32_t v, int digits) {
  for (int k = digits - 1; k >= 0; k--) {
    at[k] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return at + digits;
}

// Two digits of v below 100, from a table: one division, not two.
inline char *put_two_digits(char *at, uint32_t v) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  memcpy(at, kPairs + 2 * v, 2);
  return at + 2;
}

}  // namespace

// Written in place: every subtitle writer puts two of these on each cue.
void conv_append_clock(conv_buffer &out, int32_t ms, int hour_digits, char sep, int fraction_digits) {
  uint32_t t = ms < 0 ? 0 : static_cast<uint32_t>(ms);
  uint32_t hours = t / 3600000;  // at most 1193
  int digits = std::max(hour_digits, hours >= 1000 ? 4 : hours >= 100 ? 3 : hours >= 10 ? 2 : 1);
  if (!out.reserve(static_cast<size_t>(digits) + 10)) return;
  char *at = put_digits(out.room(), hours, digits);
  *at++ = ':';
  at = put_two_digits(at, t / 60000 % 60);
  *at++ = ':';
  at = put_two_digits(at, t / 1000 % 60);
  *at++ = sep;
  uint32_t thousandths = t % 1000;
  if (fraction_digits == 3) {
    *at++ = static_cast<char>('0' + thousandths / 100);
    at = put_two_digits(at, thousandths % 100);
  } else {
    at = put_two_digits(at, thousandths / 10);
  }
  out.commit(static_cast<size_t>(at - out.room()));
}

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
    if (styled.line_count() == 0) continue;
    styled.append_plain(out, "\n");
    out.append("\n\n", 2);
  }
  return out.ok();
}

bool conv_write(conv_target target, const conv_cue_view &view, const conv_options &options, conv_buffer &out,
                int *dropped) {
  if (dropped) *dropped = 0;
  switch (target) {
    case conv_target::srt: return conv_write_srt(view, options, out);
    case conv_target::vtt: return conv_write_vtt(view, options, out);
    case conv_target::ass: return conv_write_ass(view, options, out, dropped);
    case conv_target::lrc: return conv_write_lrc(view, options, out);
    case conv_target::json: return conv_write_json(view, options, out);
    case conv_target::text: return conv_write_text(view, options, out);
  }
  return false;
}
