// LRC lyrics out:
//
//     [00:01.00]Hello world
//     [00:03.50]
//     [00:04.00]Next line
//
// LRC has start times only, in hundredths, one line of text each, and no
// styling: lines of a cue are joined with a space and the cues written in
// time order; cues that start in the same hundredth share one line. A cue's
// end is kept as an empty time tag when the next cue starts later (players
// clear the text there); overlapping cues end where the next one starts.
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

// The lyric after a time tag; a space keeps a lyric that opens with "["
// from being read as one more tag.
void append_lyric(conv_buffer &out, const conv_styled_cue &cue) {
  if (cue.run_count() > 0 && cue.text(cue.run(0))[0] == '[') out.push(' ');
  cue.append_plain(out, " ");
}

// An end tag is written only where it can be told from both neighbours.
bool ends_between(int32_t start, int32_t end, int32_t next_start) {
  return end / 10 > start / 10 && end / 10 < next_start / 10;
}

}  // namespace

bool conv_write_lrc(const conv_cue_view &view, const conv_options &o, conv_buffer &out) {
  conv_array<int> order;
  if (!conv_order_by_start(view, order)) return false;
  conv_styled_cue cue;
  bool open = false;  // a cue was written whose end tag may be due
  int32_t open_start = 0, open_end = 0;
  for (int i : order) {
    if (!cue.read(view, i)) return false;
    if (cue.line_count() == 0) continue;
    int32_t start = conv_shifted(view.start_ms(i), o.shift_ms);
    if (open && start / 10 == open_start / 10) {
      // LRC keeps one lyric per time: cues starting together share the line.
      out.truncate(out.size() - 1);
      out.push(' ');
      cue.append_plain(out, " ");
      out.push('\n');
      int32_t end = conv_shifted(view.end_ms(i), o.shift_ms);
      if (end > open_end) open_end = end;
      continue;
    }
    if (open && ends_between(open_start, open_end, start)) {
      append_time_tag(out, open_end);
      out.push('\n');
    }
    append_time_tag(out, start);
    append_lyric(out, cue);
    out.push('\n');
    open = true;
    open_start = start;
    open_end = conv_shifted(view.end_ms(i), o.shift_ms);
  }
  if (open && ends_between(open_start, open_end, INT32_MAX)) {
    append_time_tag(out, open_end);
    out.push('\n');
  }
  return out.ok();
}
