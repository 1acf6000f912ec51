// JSON out: the cues with their plain text and their styling, for hosts that
// want the model itself rather than one format's markup.
//
//     {"format":"srt","cues":[{"start":1000,"end":3500,"lines":["Hello world"],
//       "align":8,"spans":[{"line":0,"text":"Hello","italic":true},
//       {"line":0,"text":" world","color":"#ffff00"}]}]}
//
// "lines" holds the plain text; "spans" splits it into runs of one style and
// names only the styles a run has. Danmaku cues keep their "danmu", "mode",
// "color" and "fontsize" members as the result document has them.
#include "sub.h"
#include "sub_convert/convert.h"
#include "sub_util/json_escape.h"

namespace {

constexpr char kHex[] = "0123456789abcdef";

// A string in the result document's spelling, its ill-formed UTF-8 written
// as U+FFFD: a stray byte a decoder kept must not make the text invalid JSON.
void append_json_string(conv_buffer &out, std::string_view s) {
  out.push('"');
  if (out.reserve(sub_json_escape_room(s.size()))) {
    char *start = out.room();
    out.commit(static_cast<size_t>(sub_json_escape(start, s.data(), s.size(), s.size()) - start));
  }
  out.push('"');
}

void append_key(conv_buffer &out, const char *key) {
  out.push(',');
  out.push('"');
  out.append(key);
  out.append("\":", 2);
}

void append_span(conv_buffer &out, const conv_styled_cue &cue, const conv_run &run) {
  out.append("{\"line\":");
  out.append_uint(run.line);
  append_key(out, "text");
  append_json_string(out, cue.text(run));
  const conv_style &s = run.style;
  if (s.flags & CONV_ITALIC) out.append(",\"italic\":true");
  if (s.flags & CONV_BOLD) out.append(",\"bold\":true");
  if (s.flags & CONV_UNDERLINE) out.append(",\"underline\":true");
  if (s.flags & CONV_STRIKE) out.append(",\"strike\":true");
  if (s.has_color) {
    append_key(out, "color");
    out.append("\"#", 2);
    for (int shift = 20; shift >= 0; shift -= 4) out.push(kHex[s.color >> shift & 0xF]);
    out.push('"');
  }
  if (s.font_len) {
    append_key(out, "font");
    append_json_string(out, cue.font(s));
  }
  if (s.size > 0) {
    append_key(out, "size");
    out.append_decimal(s.size);
  }
  out.push('}');
}

void append_lines(conv_buffer &out, const conv_styled_cue &cue, conv_buffer &line) {
  out.append(",\"lines\":[");
  size_t r = 0;
  for (uint32_t k = 0; k < static_cast<uint32_t>(cue.line_count()); k++) {
    line.clear();
    while (r < cue.run_count() && cue.run(r).line == k) line.append(cue.text(cue.run(r++)));
    if (k > 0) out.push(',');
    append_json_string(out, line.view());
  }
  out.push(']');
}

}  // namespace

bool conv_write_json(const conv_cue_view &view, const conv_options &o, conv_buffer &out) {
  out.append("{\"format\":");
  append_json_string(out, sub_format_name(view.source_format()));
  out.append(",\"cues\":[");
  conv_styled_cue cue;
  conv_buffer line;
  int n = view.cue_count();
  for (int i = 0; i < n; i++) {
    if (!cue.read(view, i)) return false;
    if (i > 0) out.push(',');
    out.append("{\"start\":");
    out.append_int(conv_shifted(view.start_ms(i), o.shift_ms));
    append_key(out, "end");
    out.append_int(conv_shifted(view.end_ms(i), o.shift_ms));
    append_lines(out, cue, line);
    const conv_placement &p = cue.placement();
    if (p.align) {
      append_key(out, "align");
      out.append_uint(static_cast<uint64_t>(p.align));
    }
    if (p.has_pos) {
      append_key(out, "pos");
      out.push('[');
      out.append_decimal(p.x);
      out.push(',');
      out.append_decimal(p.y);
      out.push(']');
    }
    append_key(out, "spans");
    out.push('[');
    for (size_t r = 0; r < cue.run_count(); r++) {
      if (r > 0) out.push(',');
      append_span(out, cue, cue.run(r));
    }
    out.push(']');
    conv_danmaku d = view.danmaku(i);
    if (d.is_danmaku) {
      out.append(",\"danmu\":true,\"mode\":");
      out.append_int(d.mode);
      append_key(out, "color");
      out.append_uint(d.color);
      append_key(out, "fontsize");
      out.append_decimal(d.size);
    }
    out.push('}');
  }
  out.append("]}");
  return out.ok() && line.ok();
}
