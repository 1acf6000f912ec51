#include "sub_parsers_rich/ttml_timeline.h"

#include <algorithm>
#include <cstring>

#include "sub_parsers_rich/xml_attr.h"
#include "sub_util/strings.h"
#include "sub_util/timestamp.h"

namespace {

constexpr size_t kValueSize = 64;
constexpr size_t kSpanTagMax = 1023;
constexpr int kMaxSpanDepth = 16;

int64_t earliest(int64_t a, int64_t b) {
  if (a == kTtmlOpen) return b;
  if (b == kTtmlOpen) return a;
  return a < b ? a : b;
}

bool skip_digits(const char **p, const char *end) {
  const char *start = *p;
  while (*p < end && sub_is_digit(static_cast<unsigned char>(**p))) ++*p;
  return *p != start;
}

// The frames field of a clock time written hh:mm:ss:ff, as the TTML timing
// model counts it (a sub-frame part after it is left out); 0 for any other
// spelling.
int64_t frames_field_ms(std::string_view value, const ttml_timing &rates, unsigned char *defaults) {
  // The usual hh:mm:ss.fff has its fraction where the third ':' would be.
  if (value.size() > 8 && value[2] == ':' && value[5] == ':' && value[8] == '.') return 0;
  const char *p = value.data(), *end = p + value.size();
  for (int field = 0; field < 3; field++)
    if (!skip_digits(&p, end) || p == end || *p++ != ':') return 0;
  const char *frames = p;
  if (!skip_digits(&p, end) || (p < end && *p != '.')) return 0;
  size_t n = static_cast<size_t>(p - frames);
  // No frames need no frame rate (nor its default's warning).
  if (std::all_of(frames, p, [](char c) { return c == '0'; }) || n + 2 > kValueSize) return 0;
  char term[kValueSize];
  memcpy(term, frames, n);
  term[n] = 'f';
  term[n + 1] = '\0';
  int64_t ms = ttml_offset_ms_noting(term, &rates, defaults);
  return ms > 0 ? ms : 0;
}

// A begin, end or dur value: a clock time, else an offset time; -1 when
// absent, unreadable or negative. Default rates are noted, not warned about.
// *clock (when asked for) is the value read as a clock time alone, -1 when
// it is none.
int64_t model_time(std::string_view value, const ttml_timing &rates, unsigned char *defaults, int *clock = nullptr) {
  int read = value.empty() ? -1 : sub_parse_hms_ms_view(value, 0);
  if (clock) *clock = read;
  if (value.empty()) return -1;
  if (read >= 0) return read + frames_field_ms(value, rates, defaults);
  int64_t offset = ttml_offset_ms_noting(value, &rates, defaults);
  return offset >= 0 ? offset : -1;
}

struct timing_values {
  int64_t begin, end, dur;  // -1 when absent or unusable
  bool end_unreadable;      // an end or dur is written that cannot be read
  unsigned char defaults;
  int begin_clock, end_clock;  // as model_time's *clock

  bool timed() const { return begin >= 0 || end >= 0 || dur >= 0; }
  bool ends_itself() const { return end >= 0 || dur >= 0; }
};

timing_values read_values(std::string_view begin, std::string_view end, std::string_view dur,
                          const ttml_timing &rates) {
  timing_values v{};
  // Most values are clock times of the usual spelling.
  v.begin_clock = ttml_usual_clock(begin);
  v.begin = v.begin_clock >= 0 ? v.begin_clock : model_time(begin, rates, &v.defaults, &v.begin_clock);
  v.end_clock = ttml_usual_clock(end);
  v.end = v.end_clock >= 0 ? v.end_clock : model_time(end, rates, &v.defaults, &v.end_clock);
  v.dur = model_time(dur, rates, &v.defaults);
  v.end_unreadable = (!end.empty() && v.end < 0) || (!dur.empty() && v.dur < 0);
  return v;
}

struct placed {
  int64_t begin, end, own_end;
  bool active;
};

// An element's interval: its begin and end count from `base` (its
// container's begin, or in a seq container the previous child's end), dur
// from its own begin, and the container's end cuts it.
placed place(int64_t base, int64_t container_end, bool container_active, const timing_values &v) {
  placed p;
  p.begin = base + (v.begin >= 0 ? v.begin : 0);
  p.own_end = v.end >= 0 ? base + v.end : kTtmlOpen;
  if (v.dur >= 0) p.own_end = earliest(p.own_end, p.begin + v.dur);
  p.end = earliest(p.own_end, container_end);
  p.active = container_active && (container_end == kTtmlOpen || p.begin < container_end);
  return p;
}

// An element's begin, end, dur and timeContainer values, in place in its tag
// ("" when absent).
struct timing_attrs {
  std::string_view begin, end, dur, container;
};

timing_attrs read_timing_attrs(std::string_view tag) {
  static constexpr std::string_view kNames[] = {"begin", "end", "dur", "timeContainer"};
  std::string_view values[4];
  xml_find_attrs(tag, kNames, values, 4, kValueSize);
  return {values[0], values[1], values[2], values[3]};
}

bool ends_span_name(char c) { return c == '>' || c == '/' || sub_is_blank(static_cast<unsigned char>(c)); }

// What the timed spans of a paragraph cover (spans without times of their
// own are left out; they show for as long as the paragraph does).
struct span_cover {
  bool any = false;
  int64_t first = 0;
  int64_t last = -1;
  bool open = false;
  unsigned char defaults = 0;

  void add(const placed &s, unsigned char bits) {
    if (s.end != kTtmlOpen && s.end <= s.begin) return;
    first = any && first < s.begin ? first : s.begin;
    if (s.end == kTtmlOpen)
      open = true;
    else if (s.end > last)
      last = s.end;
    defaults |= bits;
    any = true;
  }
};

span_cover timed_spans(std::string_view content, const placed &paragraph, const ttml_timing &rates) {
  struct level {
    int64_t begin, end;
  };
  level levels[kMaxSpanDepth];
  int depth = 0, untracked = 0;
  span_cover cover;
  const char *pos = content.data();
  const char *stop = pos + content.size();
  while (const char *lt = static_cast<const char *>(memchr(pos, '<', static_cast<size_t>(stop - pos)))) {
    std::string_view rest(lt, static_cast<size_t>(stop - lt));
    pos = lt + 1;
    if (sub_view_istart(rest, "</span")) {
      if (untracked > 0)
        untracked--;
      else if (depth > 0)
        depth--;
      continue;
    }
    if (rest.size() < 6 || !sub_view_istart(rest, "<span") || !ends_span_name(rest[5])) continue;
    const char *gt = static_cast<const char *>(memchr(lt, '>', rest.size()));
    if (!gt) break;
    // Attributes are read from the first kSpanTagMax bytes of the tag.
    timing_attrs a = read_timing_attrs(std::string_view(lt, std::min(static_cast<size_t>(gt - lt) + 1, kSpanTagMax)));
    timing_values v = read_values(a.begin, a.end, a.dur, rates);
    level parent = depth > 0 ? levels[depth - 1] : level{paragraph.begin, paragraph.end};
    placed span = place(parent.begin, parent.end, true, v);
    if (v.timed()) cover.add(span, v.defaults);
    if (gt[-1] != '/') {
      if (depth < kMaxSpanDepth && untracked == 0)
        levels[depth++] = {span.begin, span.end};
      else
        untracked++;
    }
    pos = gt + 1;
  }
  return cover;
}

}  // namespace

ttml_timeline::ttml_timeline() { frames_[0] = frame{0, kTtmlOpen, kTtmlOpen, false, true, false, 0, -1, false, 0}; }

void ttml_timeline::open_container(std::string_view tag, bool is_div, const ttml_timing &rates) {
  if (!is_div) {
    if (body_seen_ || depth_ != 1) return;
    body_seen_ = true;
  }
  if (untracked_ > 0 || depth_ == kMaxFrames) {
    untracked_++;
    return;
  }
  timing_attrs a = read_timing_attrs(tag);
  timing_values v = read_values(a.begin, a.end, a.dur, rates);
  const frame &parent = frames_[depth_ - 1];
  placed p = place(parent.seq ? parent.next_begin : parent.begin, parent.end, parent.active, v);
  frames_[depth_++] = frame{p.begin,   p.end,
                            p.own_end, sub_view_ieq(a.container, "seq"),
                            p.active,  is_div,
                            p.begin,   -1,
                            false,     static_cast<unsigned char>(parent.defaults | v.defaults)};
}

void ttml_timeline::close_div() {
  if (untracked_ > 0) {
    untracked_--;
    return;
  }
  if (depth_ <= 1 || !frames_[depth_ - 1].is_div) return;
  const frame div = frames_[--depth_];
  // Without an end of its own a div lasts until its last child ends.
  int64_t implicit = div.child_open ? kTtmlOpen : div.latest_end >= 0 ? div.latest_end : div.begin;
  frame &parent = frames_[depth_ - 1];
  end_child(parent, div.begin, earliest(div.own_end != kTtmlOpen ? div.own_end : implicit, parent.end));
}

ttml_span ttml_timeline::paragraph(std::string_view begin, std::string_view end, std::string_view dur, bool seq,
                                   std::string_view content, const ttml_timing &rates) {
  frame &container = frames_[depth_ - 1];
  timing_values v = read_values(begin, end, dur, rates);
  placed p = place(container.seq ? container.next_begin : container.begin, container.end, container.active, v);
  ttml_span span{p.begin,
                 p.end,
                 p.active,
                 !v.end_unreadable,
                 static_cast<unsigned char>(container.defaults | v.defaults),
                 v.begin_clock,
                 v.end_clock};
  if (!v.ends_itself() && !v.end_unreadable) {
    // A paragraph with no end of its own lasts as long as its timed spans.
    span_cover cover = timed_spans(content, p, rates);
    if (cover.any) {
      span.begin = cover.first;
      span.end = cover.open ? kTtmlOpen : cover.last;
      span.active = p.active && (p.end == kTtmlOpen || cover.first < p.end);
      span.defaults |= cover.defaults;
    } else if (seq) {
      span.end = span.begin;  // text in a seq container lasts no time
    }
  }
  end_child(container, span.begin, span.end);
  return span;
}

ttml_span ttml_timeline::clocked_paragraph(int begin_ms, int end_ms) {
  // As read_values has them; with an end of its own the paragraph's spans
  // do not count.
  const timing_values v{begin_ms, end_ms, -1, false, 0, begin_ms, end_ms};
  frame &container = frames_[depth_ - 1];
  placed p = place(container.seq ? container.next_begin : container.begin, container.end, container.active, v);
  end_child(container, p.begin, p.end);
  return ttml_span{p.begin, p.end, p.active, true, container.defaults, begin_ms, end_ms};
}

// An open child keeps a seq container's next child at its own begin.
void ttml_timeline::end_child(frame &container, int64_t begin, int64_t end) {
  if (end == kTtmlOpen) {
    container.child_open = true;
    container.next_begin = begin;
    return;
  }
  if (end > container.latest_end) container.latest_end = end;
  container.next_begin = end;
}
