// Advanced SubStation Alpha out:
//
//     [Script Info]
//     PlayResX: 1920
//     PlayResY: 1080
//     [V4+ Styles]
//     Style: Default,Arial,48,&H00FFFFFF,...
//     [Events]
//     Dialogue: 0,0:00:01.00,0:00:03.50,Default,,0,0,0,,{\an8}{\i1}Hello{\i0} world\NSecond
//
// Every style of the model has an override tag (\i \b \u \s \c \fn \fs),
// alignment is \an and an explicit position \pos, taken over as it stands
// (in the source's coordinates). Times are written in hundredths: a cue that
// is shorter than that keeps one hundredth rather than vanishing. Danmaku
// comments get a style of their own and are laid out in lanes
// (danmaku_layout.h). Braces in text would open an override block, so they
// are written as their full-width forms.
#include <cmath>

#include "sub_convert/convert.h"
#include "sub_convert/danmaku_layout.h"

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void append_bgr(conv_buffer &out, uint32_t rgb) {
  uint32_t bgr = (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
  for (int shift = 20; shift >= 0; shift -= 4) out.push(kHex[bgr >> shift & 0xF]);
}

// An override tag's colour: &HBBGGRR&.
void append_ass_color(conv_buffer &out, uint32_t rgb) {
  out.append("&H", 2);
  append_bgr(out, rgb);
  out.push('&');
}

// A style line's colour: &HAABBGGRR (alpha 0 is opaque).
void append_style_color(conv_buffer &out, uint32_t rgb, unsigned alpha) {
  out.append("&H", 2);
  out.push(kHex[alpha >> 4 & 0xF]);
  out.push(kHex[alpha & 0xF]);
  append_bgr(out, rgb);
}

void append_style_line(conv_buffer &out, std::string_view name, const conv_options &o, float size, int alignment,
                       float outline, unsigned alpha) {
  out.append("Style: ");
  out.append(name);
  out.push(',');
  out.append(o.font_name);
  out.push(',');
  out.append_decimal(size);
  out.push(',');
  append_style_color(out, 0xFFFFFF, alpha);
  out.push(',');
  append_style_color(out, 0xFF0000, alpha);  // secondary, for karaoke
  out.push(',');
  append_style_color(out, 0x000000, alpha);
  out.push(',');
  append_style_color(out, 0x000000, alpha > 0x80 ? alpha : 0x80);
  out.append(",0,0,0,0,100,100,0,0,1,");
  out.append_decimal(outline);
  out.append(",0,");
  out.append_uint(static_cast<uint64_t>(alignment));
  out.append(",20,20,20,1\n");
}

void append_header(conv_buffer &out, const conv_options &o, float size, bool danmaku, const conv_danmaku_metrics &m) {
  out.append("[Script Info]\n; Written by libsub\nScriptType: v4.00+\nPlayResX: ");
  out.append_uint(static_cast<uint64_t>(o.play_res_x));
  out.append("\nPlayResY: ");
  out.append_uint(static_cast<uint64_t>(o.play_res_y));
  // Subtitles wrap where they would leave the screen; a comment is one line
  // running across it, which wrapping would spread over the lanes below.
  out.append(danmaku ? "\nWrapStyle: 2" : "\nWrapStyle: 0");
  out.append("\nScaledBorderAndShadow: yes\nYCbCr Matrix: None\n\n[V4+ Styles]\n");
  out.append(
      "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
      "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
      "MarginR, MarginV, Encoding\n");
  append_style_line(out, "Default", o, size, 2, std::round(size / 20.0f), 0);
  if (danmaku) {
    float opacity = o.opacity < 0 ? 0 : o.opacity > 1 ? 1 : o.opacity;
    unsigned alpha = static_cast<unsigned>(std::lround((1.0f - opacity) * 255.0f));
    append_style_line(out, "Danmaku", o, m.base_size, 7, m.outline, alpha);
  }
  out.append("\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n");
}

// Text of a run: braces as full-width forms, so they stay text.
void append_ass_text(conv_buffer &out, std::string_view text) {
  size_t from = 0;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] != '{' && text[i] != '}') continue;
    out.append(text.substr(from, i - from));
    out.append(text[i] == '{' ? "\xEF\xBD\x9B" : "\xEF\xBD\x9D");
    from = i + 1;
  }
  out.append(text.substr(from));
}

void append_flag(conv_buffer &out, const char *tag, bool on) {
  out.append(tag);
  out.push(on ? '1' : '0');
}

// The override tags that take the text from style `was` to style `now`.
void append_style_change(conv_buffer &out, const conv_styled_cue &cue, const conv_style &was, const conv_style &now) {
  bool lost = (was.has_color && !now.has_color) || (was.font_len && !now.font_len) || (was.size > 0 && now.size <= 0);
  conv_style from = lost ? conv_style{} : was;
  if (lost) out.append("\\r", 2);
  static constexpr struct {
    uint8_t flag;
    const char *tag;
  } kFlags[] = {{CONV_ITALIC, "\\i"}, {CONV_BOLD, "\\b"}, {CONV_UNDERLINE, "\\u"}, {CONV_STRIKE, "\\s"}};
  for (const auto &f : kFlags)
    if ((from.flags ^ now.flags) & f.flag) append_flag(out, f.tag, now.flags & f.flag);
  if (now.has_color && (!from.has_color || from.color != now.color)) {
    out.append("\\c", 2);
    append_ass_color(out, now.color);
  }
  if (now.font_len && (!from.font_len || cue.font(from) != cue.font(now))) {
    out.append("\\fn", 3);
    out.append(cue.font(now));
  }
  if (now.size > 0 && from.size != now.size) {
    out.append("\\fs", 3);
    out.append_decimal(now.size);
  }
}

void append_dialogue_start(conv_buffer &out, int32_t start, int32_t end, bool had_length, std::string_view style) {
  int32_t start_cs = start / 10, end_cs = end / 10;
  if (had_length && end_cs <= start_cs) end_cs = start_cs + 1;
  out.append("Dialogue: 0,");
  conv_append_clock(out, start_cs * 10, 1, '.', 2);
  out.push(',');
  conv_append_clock(out, end_cs * 10, 1, '.', 2);
  out.push(',');
  out.append(style);
  out.append(",,0,0,0,,");
}

void append_cue(conv_buffer &out, const conv_styled_cue &cue, const conv_cue_view &view, int i, const conv_options &o) {
  int32_t start = conv_shifted(view.start_ms(i), o.shift_ms), end = conv_shifted(view.end_ms(i), o.shift_ms);
  append_dialogue_start(out, start, end, view.end_ms(i) > view.start_ms(i), "Default");
  const conv_placement &p = cue.placement();
  if (p.align || p.has_pos) {
    out.push('{');
    if (p.align) {
      out.append("\\an", 3);
      out.push(static_cast<char>('0' + p.align));
    }
    if (p.has_pos) {
      out.append("\\pos(");
      out.append_decimal(p.x);
      out.push(',');
      out.append_decimal(p.y);
      out.push(')');
    }
    out.push('}');
  }
  conv_style current{};
  uint32_t line = 0;
  for (size_t r = 0; r < cue.run_count(); r++) {
    const conv_run &run = cue.run(r);
    if (run.line != line) {
      out.append("\\N", 2);
      line = run.line;
    }
    if (!cue.same_style(current, run.style)) {
      out.push('{');
      append_style_change(out, cue, current, run.style);
      out.push('}');
      current = run.style;
    }
    append_ass_text(out, cue.text(run));
  }
  out.push('\n');
}

void append_danmaku(conv_buffer &out, const conv_danmaku_placed &p, const conv_cue_view &view,
                    const conv_danmaku_metrics &m, conv_styled_cue &cue, conv_buffer &text) {
  append_dialogue_start(out, p.start_ms, p.end_ms, true, "Danmaku");
  out.push('{');
  if (p.kind == conv_danmaku_kind::scroll) {
    out.append("\\move(");
    out.append_decimal(p.x1);
    out.push(',');
    out.append_decimal(p.y);
    out.push(',');
    out.append_decimal(p.x2);
    out.push(',');
    out.append_decimal(p.y);
    out.push(')');
  } else {
    out.append("\\an8\\pos(");
    out.append_decimal(p.x1);
    out.push(',');
    out.append_decimal(p.y);
    out.push(')');
  }
  if (p.size != m.base_size) {
    out.append("\\fs", 3);
    out.append_decimal(p.size);
  }
  uint32_t color = view.danmaku(p.cue).color & 0xFFFFFF;
  if (color != 0xFFFFFF) {
    out.append("\\c", 2);
    append_ass_color(out, color);
  }
  if (color == 0x000000) {
    out.append("\\3c", 3);  // a black comment keeps a visible border
    append_ass_color(out, 0xFFFFFF);
  }
  out.push('}');
  text.clear();
  cue.append_plain(text, " ");
  append_ass_text(out, text.view());
  out.push('\n');
}

}  // namespace

bool conv_write_ass(const conv_cue_view &view, const conv_options &o, conv_buffer &out, int *dropped) {
  int n = view.cue_count();
  bool danmaku = false;
  for (int i = 0; i < n && !danmaku; i++) danmaku = view.danmaku(i).is_danmaku;
  conv_danmaku_metrics m = conv_danmaku_measure(o);
  float size = o.font_size > 0 ? o.font_size : std::round(static_cast<float>(o.play_res_y) / 18.0f);
  append_header(out, o, size, danmaku, m);
  conv_styled_cue cue;
  for (int i = 0; i < n; i++) {
    if (view.danmaku(i).is_danmaku) continue;
    if (!cue.read(view, i)) return false;
    if (cue.line_count() > 0) append_cue(out, cue, view, i, o);
  }
  if (danmaku) {
    conv_array<conv_danmaku_placed> placed;
    int lost = 0;
    if (!conv_layout_danmaku(view, o, m, placed, &lost)) return false;
    if (dropped) *dropped = lost;
    conv_buffer text;
    for (const conv_danmaku_placed &p : placed) {
      if (!cue.read(view, p.cue)) return false;
      append_danmaku(out, p, view, m, cue, text);
    }
    if (!text.ok()) return false;
  }
  return out.ok();
}
