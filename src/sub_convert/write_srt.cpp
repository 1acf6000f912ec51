// SubRip out:
//
//     1
//     00:00:01,000 --> 00:00:03,500
//     {\an8}<i>Hello</i> <font color="#ffff00">world</font>
//
// SRT has no character references and no escape: text is written as it is.
// Styling becomes the HTML-like tags players read (i, b, u, s, font with
// color, face and size); alignment the {\anN} block most players honour. An
// explicit position has no SRT form and is dropped. Cues without text are
// left out: SRT cannot hold them.
#include "sub_convert/convert.h"

namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_hex_color(conv_buffer &out, uint32_t rgb) {
  out.push('#');
  for (int shift = 20; shift >= 0; shift -= 4) out.push(kHex[rgb >> shift & 0xF]);
}

bool has_font_tag(const conv_style &s) { return s.has_color || s.font_len || s.size > 0; }

void open_run(conv_buffer &out, const conv_styled_cue &cue, const conv_style &s) {
  if (has_font_tag(s)) {
    out.append("<font");
    if (s.has_color) {
      out.append(" color=\"");
      append_hex_color(out, s.color);
      out.push('"');
    }
    if (s.font_len) {
      out.append(" face=\"");
      out.append(cue.font(s));
      out.push('"');
    }
    if (s.size > 0) {
      out.append(" size=\"");
      out.append_decimal(s.size);
      out.push('"');
    }
    out.push('>');
  }
  if (s.flags & CONV_BOLD) out.append("<b>");
  if (s.flags & CONV_ITALIC) out.append("<i>");
  if (s.flags & CONV_UNDERLINE) out.append("<u>");
  if (s.flags & CONV_STRIKE) out.append("<s>");
}

void close_run(conv_buffer &out, const conv_style &s) {
  if (s.flags & CONV_STRIKE) out.append("</s>");
  if (s.flags & CONV_UNDERLINE) out.append("</u>");
  if (s.flags & CONV_ITALIC) out.append("</i>");
  if (s.flags & CONV_BOLD) out.append("</b>");
  if (has_font_tag(s)) out.append("</font>");
}

void append_stored_lines(conv_buffer &out, const conv_stored_lines &stored) {
  for (int k = 0; k < stored.count; k++) {
    out.append(stored.lines[k]);
    out.push('\n');
  }
  out.push('\n');
}

}  // namespace

bool conv_write_srt(const conv_cue_view &view, const conv_options &options, conv_buffer &out) {
  conv_styled_cue cue;
  conv_stored_lines stored;
  uint64_t number = 0;
  int n = view.cue_count();
  for (int i = 0; i < n; i++) {
    bool as_stored = conv_cue_reads_as_stored(view, i, stored);
    if (!as_stored) {
      if (!cue.read(view, i)) return false;
      if (cue.line_count() == 0) continue;
    }
    out.append_uint(++number);
    out.push('\n');
    conv_append_clock_range(out, conv_shifted(view.start_ms(i), options.shift_ms),
                            conv_shifted(view.end_ms(i), options.shift_ms), ',');
    out.push('\n');
    if (as_stored) {
      append_stored_lines(out, stored);
      continue;
    }
    int align = cue.placement().align;
    if (align != 0 && align != 2) {
      out.append("{\\an", 4);
      out.push(static_cast<char>('0' + align));
      out.push('}');
    }
    uint32_t line = 0;
    for (size_t r = 0; r < cue.run_count(); r++) {
      const conv_run &run = cue.run(r);
      if (run.line != line) {
        out.push('\n');
        line = run.line;
      }
      open_run(out, cue, run.style);
      out.append(cue.text(run));
      close_run(out, run.style);
    }
    out.append("\n\n", 2);
  }
  return out.ok();
}
