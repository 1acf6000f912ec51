// Lane allocation for danmaku comments written as ASS.
//
// A scrolling comment of width w moves its left edge from the right border
// W to -w in the scroll time D, so its speed is (W + w) / D and a longer
// comment is faster. A comment B entering a lane after A may take it when A's
// tail has left the right border by B's start, and B's head has not reached
// A's tail by the time A leaves the screen: the gap between them changes
// linearly, so checking those two instants is enough. A still comment may
// share a lane with scrolling ones only where none is over its box.
#include "sub_convert/danmaku_layout.h"

#include <cmath>

namespace {

struct lane {
  bool has_scroller;
  int32_t scroll_start;  // the lane's newest scrolling comment
  float scroll_width;
  float scroll_speed;   // canvas units per millisecond
  int32_t still_until;  // a still comment is shown until then
  float still_left, still_right;
};

bool is_wide(uint32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
         (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
         (cp >= 0xFFE0 && cp <= 0xFFE6) || cp >= 0x1F000;
}

float advance_em(uint32_t cp) {
  if (cp >= 0x300 && cp <= 0x36F) return 0;  // combining marks
  if (cp == ' ') return 0.35f;
  if (cp < 0x80) {
    if (cp >= 'A' && cp <= 'Z') return 1.0f;
    for (const char *narrow = "ijlt.,:;'!|"; *narrow; narrow++)
      if (cp == static_cast<unsigned char>(*narrow)) return 0.4f;
    for (const char *wide = "mw@%"; *wide; wide++)
      if (cp == static_cast<unsigned char>(*wide)) return 1.0f;
    return 0.7f;
  }
  if (cp >= 0x1F000) return 1.25f;
  return is_wide(cp) ? 1.05f : 0.8f;
}

uint32_t next_codepoint(std::string_view s, size_t *i) {
  unsigned char c = static_cast<unsigned char>(s[*i]);
  size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  if (*i + n > s.size()) n = s.size() - *i;
  uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (size_t k = 1; k < n; k++) cp = cp << 6 | (static_cast<unsigned char>(s[*i + k]) & 0x3F);
  *i += n;
  return cp;
}

struct comment {
  int32_t start;
  float width;  // with its outline and the gap kept to the next comment
  int lanes;    // how many lanes its height takes
};

float scroll_speed(const conv_options &o, float width) {
  return (static_cast<float>(o.play_res_x) + width) / static_cast<float>(o.scroll_ms);
}

bool scroll_fits(const lane &l, const comment &c, float speed, float canvas_width) {
  if (l.still_until > c.start) {
    // The comment's head reaches the still box's right edge when?
    float enter = static_cast<float>(c.start) + (canvas_width - l.still_right) / speed;
    if (enter < static_cast<float>(l.still_until)) return false;
  }
  if (!l.has_scroller) return true;
  float elapsed = static_cast<float>(c.start - l.scroll_start);
  if (elapsed * l.scroll_speed < l.scroll_width) return false;                // its tail is still at the border
  float leaves = (canvas_width + l.scroll_width) / l.scroll_speed - elapsed;  // until it has left
  return leaves * speed <= canvas_width;
}

bool still_fits(const lane &l, const comment &c, float left, float canvas_width) {
  if (l.still_until > c.start) return false;
  if (!l.has_scroller) return true;
  // The newest scroller is the rightmost one still on screen: its right edge
  // must have passed the box's left edge.
  float right_edge = canvas_width - static_cast<float>(c.start - l.scroll_start) * l.scroll_speed + l.scroll_width;
  return right_edge <= left;
}

}  // namespace

conv_danmaku_metrics conv_danmaku_measure(const conv_options &o) {
  conv_danmaku_metrics m{};
  float height = static_cast<float>(o.play_res_y);
  m.base_size = o.font_size > 0 ? o.font_size : std::round(height / 22.5f);
  m.outline = height / 540.0f;
  m.lane_height = std::ceil(m.base_size * 1.15f + 2 * m.outline);
  m.lanes = static_cast<int>(height / m.lane_height);
  m.allowed = static_cast<int>(height * o.lane_fill / m.lane_height);
  if (m.allowed > m.lanes) m.allowed = m.lanes;
  return m;
}

float conv_estimate_width(std::string_view text, float size) {
  float em = 0;
  for (size_t i = 0; i < text.size();) em += advance_em(next_codepoint(text, &i));
  return em * size;
}

bool conv_layout_danmaku(const conv_cue_view &view, const conv_options &o, const conv_danmaku_metrics &m,
                         conv_array<conv_danmaku_placed> &placed, int *dropped) {
  conv_array<int> order;
  conv_array<lane> lanes;
  if (!conv_order_by_start(view, order)) return false;
  for (int i = 0; i < m.lanes; i++)
    if (!lanes.push(lane{})) return false;
  conv_styled_cue styled;
  conv_buffer text;
  float canvas_width = static_cast<float>(o.play_res_x);
  for (int cue : order) {
    conv_danmaku d = view.danmaku(cue);
    if (!d.is_danmaku) continue;
    bool scroll = d.mode >= 1 && d.mode <= 3;
    if (!scroll && d.mode != 4 && d.mode != 5) {
      (*dropped)++;
      continue;
    }
    if (!styled.read(view, cue)) return false;
    if (styled.line_count() == 0) continue;  // nothing to show
    text.clear();
    styled.append_plain(text, " ");
    float size = d.size > 0 && d.size < 500 ? m.base_size * d.size / 25.0f : m.base_size;
    comment c;
    c.start = conv_shifted(view.start_ms(cue), o.shift_ms);
    c.width = conv_estimate_width(text.view(), size) + 2 * m.outline + size * 0.5f;
    c.lanes = static_cast<int>(std::ceil((size * 1.15f + 2 * m.outline) / m.lane_height));
    if (c.lanes < 1) c.lanes = 1;
    float speed = scroll_speed(o, c.width);
    float left = (canvas_width - c.width) / 2, right = (canvas_width + c.width) / 2;
    int found = -1;
    for (int top = 0; top + c.lanes <= m.allowed && found < 0; top++) {
      int first = d.mode == 4 ? m.lanes - c.lanes - top : top;
      bool fits = true;
      for (int k = first; k < first + c.lanes && fits; k++)
        fits = scroll ? scroll_fits(lanes[k], c, speed, canvas_width) : still_fits(lanes[k], c, left, canvas_width);
      if (fits) found = first;
    }
    if (found < 0) {
      (*dropped)++;
      continue;
    }
    conv_danmaku_placed p{};
    p.cue = cue;
    p.kind = scroll ? conv_danmaku_kind::scroll : d.mode == 4 ? conv_danmaku_kind::bottom : conv_danmaku_kind::top;
    p.start_ms = c.start;
    p.end_ms = conv_shifted(c.start, scroll ? o.scroll_ms : o.hold_ms);
    p.size = size;
    p.x1 = scroll ? canvas_width : canvas_width / 2;
    p.x2 = -c.width;
    p.y = static_cast<float>(found) * m.lane_height;
    for (int k = found; k < found + c.lanes; k++) {
      lane &l = lanes[k];
      if (scroll) {
        l.has_scroller = true;
        l.scroll_start = c.start;
        l.scroll_width = c.width;
        l.scroll_speed = speed;
      } else {
        l.still_until = p.end_ms;
        l.still_left = left;
        l.still_right = right;
      }
    }
    if (!placed.push(p)) return false;
  }
  return true;
}
