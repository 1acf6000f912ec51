// LRC lyrics out:
//
//     [00:01.00]Hello world
//     [00:03.50]
//     [00:04.00]Next line
//
// LRC has start times only, in hundredths, one line of text each, and no
// styling: lines of a cue are joined with a space and the cues written in
// time order. A cue's end is kept as an empty time tag when the next cue
// starts later (players clear the text there); overlapping cues end where
// the next one starts.
#include "sub_convert/convert.h"

namespace {

void append_time_tag(conv_buffer &out, int32_t ms) {
  uint32_t t = ms < 0 ? 0 : static_cast<uint32_t>(ms);
  out.push('[');
  out.append_uint(t / 60000, 2);
  out.push(':');
  out.append_uint(t / 1000 % 60, 2);
  out.push('.');
  out.append_uint(t % 1000 / 10, 2);
  out.push(']');
}

}  // namespace

bool conv_write_lrc(const conv_cue_view &view, const conv_options &o, conv_buffer &out) {
  conv_array<int> order;
  if (!conv_order_by_start(view, order)) return false;
  conv_styled_cue cue;
  bool open = false;  // a cue was written whose end tag is still due
  int32_t open_end = 0;
  for (int i : order) {
    if (!cue.read(view, i)) return false;
    if (cue.line_count() == 0) continue;
    int32_t start = conv_shifted(view.start_ms(i), o.shift_ms);
    if (open && open_end / 10 < start / 10) {
      append_time_tag(out, open_end);
      out.push('\n');
    }
    append_time_tag(out, start);
    cue.append_plain(out, " ");
    out.push('\n');
    open = true;
    open_end = conv_shifted(view.end_ms(i), o.shift_ms);
  }
  if (open) {
    append_time_tag(out, open_end);
    out.push('\n');
  }
  return out.ok();
}
