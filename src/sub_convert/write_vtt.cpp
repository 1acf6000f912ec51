// WebVTT out:
//
//     WEBVTT
//
//     STYLE
//     ::cue(.cff8000) { color: #ff8000; }
//
//     00:00:01.000 --> 00:00:03.500 line:0
//     <i>Hello</i> <c.yellow>world</c> &amp; <c.cff8000>more</c>
//
// Italic, bold and underline have tags; a colour is one of the eight classes
// every renderer defines, or a class of the file's own STYLE block ("c" and
// the hex digits). Alignment becomes cue settings. Strike-through, fonts,
// sizes and explicit positions have no WebVTT form and are dropped. Text is
// escaped (&amp; &lt; &gt;), so "-->" can never appear in a cue.
#include "sub_convert/convert.h"

namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_hex(conv_buffer &out, uint32_t rgb) {
  for (int shift = 20; shift >= 0; shift -= 4) out.push(kHex[rgb >> shift & 0xF]);
}

// The colours that need a class of their own, in order of first use.
bool collect_colors(const conv_cue_view &view, conv_array<uint32_t> &colors) {
  conv_styled_cue cue;
  int n = view.cue_count();
  for (int i = 0; i < n; i++) {
    if (!cue.read(view, i)) return false;
    for (size_t r = 0; r < cue.run_count(); r++) {
      const conv_style &s = cue.run(r).style;
      if (!s.has_color || conv_vtt_color_class(s.color)) continue;
      bool known = false;
      for (uint32_t c : colors) known = known || c == s.color;
      if (!known && !colors.push(s.color)) return false;
    }
  }
  return true;
}

void append_settings(conv_buffer &out, int align) {
  if (align == 0) return;
  if (align >= 7)
    out.append(" line:0");
  else if (align >= 4)
    out.append(" line:50%");
  int column = (align - 1) % 3;
  if (column == 0) out.append(" align:left");
  if (column == 2) out.append(" align:right");
}

void append_escaped(conv_buffer &out, std::string_view text) {
  size_t from = 0;
  for (size_t i = 0; i < text.size(); i++) {
    const char *ref = text[i] == '&' ? "&amp;" : text[i] == '<' ? "&lt;" : text[i] == '>' ? "&gt;" : nullptr;
    if (!ref) continue;
    out.append(text.substr(from, i - from));
    out.append(ref);
    from = i + 1;
  }
  out.append(text.substr(from));
}

void append_run(conv_buffer &out, const conv_styled_cue &cue, const conv_run &run) {
  const conv_style &s = run.style;
  if (s.has_color) {
    out.append("<c.");
    if (const char *name = conv_vtt_color_class(s.color)) {
      out.append(name);
    } else {
      out.push('c');
      append_hex(out, s.color);
    }
    out.push('>');
  }
  if (s.flags & CONV_BOLD) out.append("<b>");
  if (s.flags & CONV_ITALIC) out.append("<i>");
  if (s.flags & CONV_UNDERLINE) out.append("<u>");
  append_escaped(out, cue.text(run));
  if (s.flags & CONV_UNDERLINE) out.append("</u>");
  if (s.flags & CONV_ITALIC) out.append("</i>");
  if (s.flags & CONV_BOLD) out.append("</b>");
  if (s.has_color) out.append("</c>");
}

}  // namespace

bool conv_write_vtt(const conv_cue_view &view, const conv_options &options, conv_buffer &out) {
  conv_array<uint32_t> colors;
  if (!collect_colors(view, colors)) return false;
  out.append("WEBVTT\n\n");
  if (!colors.empty()) {
    out.append("STYLE\n");
    for (uint32_t c : colors) {
      out.append("::cue(.c");
      append_hex(out, c);
      out.append(") { color: #");
      append_hex(out, c);
      out.append("; }\n");
    }
    out.push('\n');
  }
  conv_styled_cue cue;
  int n = view.cue_count();
  for (int i = 0; i < n; i++) {
    if (!cue.read(view, i)) return false;
    if (cue.line_count() == 0) continue;
    conv_append_clock_range(out, conv_shifted(view.start_ms(i), options.shift_ms),
                            conv_shifted(view.end_ms(i), options.shift_ms), '.');
    append_settings(out, cue.placement().align);
    out.push('\n');
    uint32_t line = 0;
    for (size_t r = 0; r < cue.run_count(); r++) {
      if (cue.run(r).line != line) {
        out.push('\n');
        line = cue.run(r).line;
      }
      append_run(out, cue, cue.run(r));
    }
    out.append("\n\n", 2);
  }
  return out.ok();
}
