// TTML/DFXP (.ttml, .dfxp): an XML document whose p elements are the cues,
// timed by begin, end and dur attributes (clock times or offset times).
//
//     <tt xmlns="http://www.w3.org/ns/ttml" ttp:tickRate="10000"><body><div>
//       <p begin="00:00:01.000" end="00:00:02.500">Hello <span>world</span></p>
//     </div></body></tt>
//
// This is a scan, not an XML parser: elements are found by name (tt, body,
// div, p; a namespace prefix is not understood) outside comments, inline
// markup is dropped, and the begin of enclosing divs is added to paragraph
// times that lie before it. Tick and frame units use the ttp: parameters met
// so far. A paragraph these attributes leave without a span is timed from
// its context as the TTML timing model has it (ttml_timeline.h); if its end
// stays open, it ends where the next paragraph begins, or 3 s after its
// start.
#include "sub_parsers_rich/ttml.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "sub.h"
#include "sub_parsers_rich/ttml_timeline.h"
#include "sub_parsers_rich/xml_attr.h"
#include "sub_util/format_desc.h"
#include "sub_util/markup.h"
#include "sub_util/numbers.h"
#include "sub_util/state.h"
#include "sub_util/strings.h"
#include "sub_util/timestamp.h"

namespace {

// Failure messages.
constexpr char kNoCues[] = "no TTML cues";

constexpr size_t kParagraphTagMax = 511;
constexpr size_t kTagMax = 1023;
constexpr size_t kValueSize = 64;
constexpr int kMaxDivDepth = 8;
// How long a cue whose end nothing sets lasts when no paragraph follows it.
constexpr int64_t kOpenCueMs = 3000;

constexpr const char *kFrameRateWarning = "ttml: ttp:frameRate missing, defaulting to 25";
constexpr const char *kTickRateWarning = "ttml: ttp:tickRate missing, defaulting to 10000";

void warn_once(bool *warned, const char *message) {
  if (!*warned) {
    sub_warn("%s", message);
    *warned = true;
  }
}

// A default rate is used: warned about at once, or noted in *defaults for
// the caller to warn about if the time turns out to matter.
double default_rate(unsigned char *defaults, unsigned char bit, double rate) {
  if (defaults)
    *defaults |= bit;
  else
    ttml_warn_defaults(bit);
  return rate;
}

// Frames per second for f terms; false when the document's rate is unusable.
bool frames_per_second(const ttml_timing *t, unsigned char *defaults, double *fps) {
  double rate = t->has_frame_rate ? t->frame_rate : default_rate(defaults, kTtmlDefaultFrames, 25.0);
  if (!(rate > 0)) return false;
  *fps = rate * t->frame_rate_multiplier;
  return true;
}

bool ticks_per_second(const ttml_timing *t, unsigned char *defaults, double *tps) {
  double rate = t->has_tick_rate ? t->tick_rate : default_rate(defaults, kTtmlDefaultTicks, 10000.0);
  if (!(rate > 0)) return false;
  *tps = rate;
  return true;
}

// Truncates a term toward zero; false when it is NaN, infinite or beyond
// the signed 64-bit range.
bool term_to_ms(double ms, int64_t *out) {
  if (!(ms >= -9223372036854775808.0 && ms < 9223372036854775808.0)) return false;
  *out = static_cast<int64_t>(ms);
  return true;
}

// Reads one term at *p into milliseconds and moves *p past it. *last is set
// when the term ends the text.
bool read_term(const char **p, bool first, const ttml_timing *t, unsigned char *defaults, double *ms, bool *last) {
  char *after = nullptr;
  double n = sub_strtod(*p, &after);
  if (after == *p) return false;
  const char *u = after;
  switch (*u) {
    case '\0':
      *ms = first ? n * 1000.0 : n;  // a bare number: seconds, or after a unit ms
      *p = u;
      break;
    case 'h':
      if (u[1] && !sub_is_digit(static_cast<unsigned char>(u[1]))) return false;
      *ms = n * 3600000.0;
      *p = u + 1;
      break;
    case 'm':
      if (u[1] == 's') {
        *ms = n;
        *p = u + 2;
      } else {
        *ms = n * 60000.0;
        *p = u + 1;
      }
      break;
    case 's':
      if (u[1]) return false;
      *ms = n * 1000.0;
      *p = u + 1;
      break;
    case 'f': {
      double fps = 0;
      if (u[1] || !frames_per_second(t, defaults, &fps)) return false;
      *ms = n / fps * 1000.0;
      *p = u + 1;
      break;
    }
    case 't': {
      double tps = 0;
      if (u[1] || !ticks_per_second(t, defaults, &tps)) return false;
      *ms = n / tps * 1000.0;
      *p = u + 1;
      break;
    }
    default: return false;
  }
  *last = (**p == '\0');
  return true;
}

}  // namespace

void ttml_warn_defaults(unsigned char defaults) {
  if (defaults & kTtmlDefaultFrames) warn_once(&sub_cur().ttml_warned_frame, kFrameRateWarning);
  if (defaults & kTtmlDefaultTicks) warn_once(&sub_cur().ttml_warned_tick, kTickRateWarning);
}

int64_t ttml_offset_ms(const char *s, const ttml_timing *timing) { return ttml_offset_ms_noting(s, timing, nullptr); }

int64_t ttml_offset_ms_noting(const char *s, const ttml_timing *timing, unsigned char *defaults) {
  if (!s || !*s || !timing) return -1;
  int64_t total = 0;
  const char *p = s;
  for (bool first = true;; first = false) {
    double ms = 0;
    bool last = false;
    int64_t term = 0;
    if (!read_term(&p, first, timing, defaults, &ms, &last) || !term_to_ms(ms, &term) ||
        __builtin_add_overflow(total, term, &total))
      return -1;
    if (last) break;
  }
  return total > SUB_MAX_MS ? -1 : total;
}

int64_t ttml_offset_ms_noting(std::string_view s, const ttml_timing *timing, unsigned char *defaults) {
  char value[kValueSize];
  if (s.size() >= sizeof value) return ttml_offset_ms_noting(std::string(s).c_str(), timing, defaults);
  memcpy(value, s.data(), s.size());
  value[s.size()] = '\0';
  return ttml_offset_ms_noting(value, timing, defaults);
}

namespace {

enum class element { tt, body, div, div_end, p };

struct element_name {
  const char *text;
  size_t len;
  element kind;
};

constexpr element_name kElementNames[] = {
    {"<tt", 3, element::tt},        {"<body", 5, element::body}, {"<div", 4, element::div},
    {"</div", 5, element::div_end}, {"<p", 2, element::p},
};

bool ends_element_name(char c) { return c == '>' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Clock time first, then offset time; negative when neither reads. `clock`
// is the value already read as a clock time.
int64_t attr_time(int clock, std::string_view value, const ttml_timing *t) {
  return clock >= 0 ? clock : ttml_offset_ms_noting(value, t, nullptr);
}

int64_t attr_time(const char *value, const ttml_timing *t) { return attr_time(sub_parse_hms_ms(value, 0), value, t); }

void copy_tag(const char *from, const char *gt, size_t max, char *out) {
  size_t n = static_cast<size_t>(gt - from) + 1;
  if (n > max) n = max;
  memcpy(out, from, n);
  out[n] = '\0';
}

void read_value(const char *tag, const char *name, char (&value)[kValueSize]) {
  value[0] = '\0';
  xml_get_attr(tag, name, value, kValueSize);
}

// "1000 1001": a numerator and, when anything follows it, a denominator.
void read_frame_rate_multiplier(const char *value, ttml_timing *t) {
  char *rest = nullptr;
  double numerator = sub_strtod(value, &rest);
  if (*rest == '\0') {
    t->frame_rate_multiplier = numerator;
    return;
  }
  double denominator = sub_atof(rest);
  if (denominator != 0) t->frame_rate_multiplier = numerator / denominator;
}

// A value of the usual paragraph start: its bytes up to the closing quote,
// which comes before the value would be cut (kValueSize - 1 bytes) and
// after no '=' or '>', which the attribute lookup would have to look at.
// Just past the quote, or null.
const char *plain_quoted(const char *p, const char *end, std::string_view *value) {
  const char *limit = static_cast<size_t>(end - p) > kValueSize - 1 ? p + kValueSize - 1 : end;
  const char *q = p;
  // Most values (clock times) end within 16 bytes: those are looked at at once.
  if (limit - p >= 16) {
    if (uint64_t marks = sub_byte_mask_any(p, 16, '"', '=', '>')) {
      const char *first = p + __builtin_ctzll(marks);
      if (*first != '"') return nullptr;
      *value = std::string_view(p, static_cast<size_t>(first - p));
      return first + 1;
    }
    q = p + 16;
  }
  for (; q < limit; q++) {
    if (*q == '"') {
      *value = std::string_view(p, static_cast<size_t>(q - p));
      return q + 1;
    }
    if (*q == '=' || *q == '>') return nullptr;
  }
  return nullptr;
}

// The values of <p begin="hh:mm:ss.fff" end="hh:mm:ss.fff", the commonest
// start of all, at `at` that starts <p begin=": checked 8 bytes at a time
// and their clock times read where they stand. They are the values
// usual_paragraph_start takes, and what ttml_usual_clock reads them to.
// Just past the end value's quote, or null.
const char *fixed_clock_values(const char *at, const char *end, std::string_view *begin_end, int *clocks) {
  constexpr size_t kLength = 42, kBeginAt = 10, kEndAt = 29, kClock = 12;
  constexpr sub_shape8 kMiddle("\" end=\"0");  // the '0' is end's first digit
  if (static_cast<size_t>(end - at) < kLength || !kMiddle.matches(at + kBeginAt + kClock) || at[kLength - 1] != '"')
    return nullptr;
  const std::string_view begin(at + kBeginAt, kClock), stop(at + kEndAt, kClock);
  if (sub_read_fixed_hms_ms(begin, &clocks[0]) != kClock || sub_read_fixed_hms_ms(stop, &clocks[1]) != kClock)
    return nullptr;
  begin_end[0] = begin;
  begin_end[1] = stop;
  return at + kLength;
}

// <p begin="..." end="...": how most files start a paragraph. The lookup
// would find begin and end at the first two '=' signs and nothing else
// before the end value's quote, so the two values are taken where they
// stand (begin_end[0], [1]) and only the rest of the tag is left to the
// lookup. clocks[0] and [1] are the values read by ttml_usual_clock. Just
// past that quote, or null for any other start.
const char *usual_paragraph_start(const char *at, const char *end, std::string_view *begin_end, int *clocks) {
  constexpr std::string_view kBegin = "<p begin=\"", kEnd = " end=\"";
  if (static_cast<size_t>(end - at) < kBegin.size() || memcmp(at, kBegin.data(), kBegin.size()) != 0) return nullptr;
  if (const char *rest = fixed_clock_values(at, end, begin_end, clocks)) return rest;
  const char *p = plain_quoted(at + kBegin.size(), end, &begin_end[0]);
  if (!p || static_cast<size_t>(end - p) < kEnd.size() || memcmp(p, kEnd.data(), kEnd.size()) != 0) return nullptr;
  p = plain_quoted(p + kEnd.size(), end, &begin_end[1]);
  if (p) {
    clocks[0] = ttml_usual_clock(begin_end[0]);
    clocks[1] = ttml_usual_clock(begin_end[1]);
  }
  return p;
}

// The '>' of a usual paragraph start, from `rest` just past its end value:
// dur and timeContainer, all the lookup would still seek, both end in 'r',
// so when no '=' before the '>' has an 'r' before it, the lookup would find
// neither, whatever the cut. Null when one does, or when no '>' comes within
// the next 64 bytes (most tails hold a style or region and are short).
const char *untimed_tail_end(const char *rest, const char *end) {
  constexpr size_t kLook = 64;
  size_t n = std::min(kLook, static_cast<size_t>(end - rest));
  uint64_t marks = sub_mask_of(rest, n, '=', '>');
  for (; marks; marks &= marks - 1) {
    const char *mark = rest + __builtin_ctzll(marks);
    if (*mark == '>') return mark;
    if ((mark[-1] | 0x20) == 'r') return nullptr;
  }
  return nullptr;
}

class ttml_scan {
 public:
  ttml_scan(const char *text, const char *end)
      : cursor_(text), end_(end), close_p_("</p>", 4, end), close_comment_("-->", 3, end) {}

  void run() {
    while (const element_name *name = next_element()) {
      const char *at = cursor_;
      if (name->kind != element::div_end && !ends_element_name(at[name->len])) {
        if (name->kind == element::tt && is_prefixed_root(at)) in_tt_ = true;
        cursor_ = at + 1;
        continue;
      }
      if (name->kind == element::tt) in_tt_ = true;
      if (!(name->kind == element::p ? read_paragraph(at) : read_tag(at, name->kind))) break;
    }
    end_open_cue(-1);
  }

 private:
  // Moves the cursor to the next of the five names and returns it, or null.
  // The names all begin with '<' and differ in what follows, so the earliest
  // occurrence of any of them is the first '<' that starts one.
  const element_name *next_element() {
    for (const char *p = cursor_; p < end_; p++) {
      p = static_cast<const char *>(memchr(p, '<', static_cast<size_t>(end_ - p)));
      if (!p) break;
      if (const element_name *name = element_at(p)) {
        cursor_ = p;
        return name;
      }
      if (const char *after = comment_end(p)) p = after - 1;
    }
    cursor_ = end_;
    return nullptr;
  }

  // Just past the "-->" of a comment that starts at p, or null. Elements
  // written inside a comment (files comment out paragraphs and describe
  // them in prose) are no elements. A comment left open is read as text.
  const char *comment_end(const char *p) {
    if (end_ - p < 4 || memcmp(p, "<!--", 4) != 0) return nullptr;
    const char *close = close_comment_.find(p + 4);
    return close ? close + 3 : nullptr;
  }

  // The name that starts at the '<' at p, if any: the byte after '<' tells
  // which one it can be.
  const element_name *element_at(const char *p) const {
    if (end_ - p < 2) return nullptr;
    const element_name *name = nullptr;
    switch (sub_ascii_lower(static_cast<unsigned char>(p[1]))) {
      case 't': name = &kElementNames[0]; break;
      case 'b': name = &kElementNames[1]; break;
      case 'd': name = &kElementNames[2]; break;
      case '/': name = &kElementNames[3]; break;
      case 'p': return &kElementNames[4];
      default: return nullptr;
    }
    return (static_cast<size_t>(end_ - p) >= name->len && sub_mem_ieq(p, name->text, name->len)) ? name : nullptr;
  }

  // "<tt:tt ...": the root written with the usual prefix.
  bool is_prefixed_root(const char *at) const {
    return end_ - at > 6 && at[3] == ':' && sub_mem_ieq(at + 4, "tt", 2) && ends_element_name(at[6]);
  }

  const char *find_gt(const char *from) const {
    return static_cast<const char *>(memchr(from, '>', static_cast<size_t>(end_ - from)));
  }

  void read_timing(const char *tag) {
    char value[kValueSize];
    if (xml_get_attr(tag, "ttp:tickRate", value, kValueSize)) {
      timing_.tick_rate = sub_atof(value);
      timing_.has_tick_rate = 1;
    }
    if (xml_get_attr(tag, "ttp:frameRate", value, kValueSize)) {
      timing_.frame_rate = sub_atof(value);
      timing_.has_frame_rate = 1;
      if (xml_get_attr(tag, "ttp:frameRateMultiplier", value, kValueSize)) read_frame_rate_multiplier(value, &timing_);
    }
  }

  void open_div(const char *tag) {
    char begin[kValueSize], container[kValueSize];
    read_value(tag, "begin", begin);
    read_value(tag, "timeContainer", container);
    if (depth_ == kMaxDivDepth) return;
    if (!begin[0]) {
      offsets_[depth_++] = 0;
    } else if (!container[0] || sub_str_ieq(container, "par")) {
      int64_t t = attr_time(begin, &timing_);
      offsets_[depth_++] = t > 0 ? t : 0;
    } else {
      sub_warn("ttml: timeContainer=\"%s\" unsupported, div begin ignored", container);
    }
  }

  bool read_tag(const char *at, element kind) {
    const char *gt = find_gt(at);
    if (!gt) return false;
    char tag[kTagMax + 1];
    copy_tag(at, gt, kTagMax, tag);
    read_timing(tag);
    if (kind == element::div) open_div(tag);
    if (kind == element::div_end && depth_ > 0) depth_--;
    if (kind == element::body || kind == element::div) timeline_.open_container(tag, kind == element::div, timing_);
    if (kind == element::div_end) timeline_.close_div();
    cursor_ = gt + 1;
    return true;
  }

  int64_t div_offset() const {
    int64_t sum = 0;
    for (int i = 0; i < depth_; i++) sum += offsets_[i];
    return sum;
  }

  // A time before the enclosing divs' offset is taken as relative to it.
  static int64_t shift(int64_t t, int64_t offset) { return (offset > 0 && t < offset) ? t + offset : t; }

  bool read_paragraph(const char *at) {
    // Attributes are read from the first kParagraphTagMax bytes of the tag.
    static constexpr std::string_view kNames[] = {"begin", "end", "dur", "timeContainer"};
    std::string_view values[4];  // in place in the tag, each read once
    int clocks[2] = {-1, -1};
    const char *rest = usual_paragraph_start(at, end_, values, clocks);
    const char *gt = rest ? untimed_tail_end(rest, end_) : nullptr;
    // Neither dur nor timeContainer, and clock times for begin and end.
    const bool clocked = gt && clocks[0] >= 0 && clocks[1] >= 0;
    if (!gt)
      gt = rest ? xml_find_tag_attrs(rest, end_, kParagraphTagMax - static_cast<size_t>(rest - at), kNames + 2,
                                     values + 2, 2, kValueSize)
                : xml_find_tag_attrs(at, end_, kParagraphTagMax, kNames, values, 4, kValueSize);
    if (!gt) return false;
    const std::string_view begin = values[0], end = values[1], dur = values[2], container = values[3];
    // The closing tag and the text are found in one scan of the content.
    std::string_view line;
    const char *close = sub_element_text(gt + 1, close_p_, text_, SUB_CUE_LINE_MAX, &line);
    if (!close) {
      cursor_ = gt + 1;
      return true;
    }
    const std::string_view content(gt + 1, static_cast<size_t>(close - gt - 1));
    ttml_span model = clocked ? timeline_.clocked_paragraph(clocks[0], clocks[1])
                              : timeline_.paragraph(begin, end, dur, sub_view_ieq(container, "seq"), content, timing_);

    int64_t offset = div_offset();
    int64_t b = begin.empty() ? -1 : attr_time(model.begin_clock, begin, &timing_);
    int64_t e = end.empty() ? -1 : attr_time(model.end_clock, end, &timing_);
    int64_t start = b < 0 ? 0 : shift(b, offset);
    int64_t stop = e < 0 ? -1 : shift(e, offset);
    if (stop < 0 && !dur.empty()) {
      int64_t d = ttml_offset_ms_noting(dur, &timing_, nullptr);
      if (d >= 0) stop = start + d;
    }
    cursor_ = close + 4;
    // A span past the 32-bit range cannot be stored and is dropped.
    bool timed_by_attributes = start < stop && stop <= SUB_MAX_MS;
    end_open_cue(timed_by_attributes ? start : model.begin);
    if (line.empty()) return true;
    if (timed_by_attributes)
      add_cue(start, stop, line, content);
    else
      add_cue_from_context(model, line, content);
    return true;
  }

  int add_cue(int64_t start, int64_t stop, std::string_view line, std::string_view content) {
    int index = sub_cue_add(static_cast<int32_t>(start), static_cast<int32_t>(stop));
    if (index >= 0) {
      line = in_text(line, content);
      sub_cue_add_line_n(index, line.data(), line.size());
    }
    return index;
  }

  // A line with markup is put together in text_. Once its cue is stored (a
  // stored cue means the parse succeeds: no other parser reads the text
  // after this one), it is written back over the first bytes of its
  // paragraph's content, which the scan has read for good and which hold at
  // least as many, so that the store keeps it where it stands in the text,
  // as it keeps plain lines, instead of copying it once more. A text known
  // to be strict UTF-8 stays so where its lines stand: tags are removed
  // between whole characters, and only a reference to a surrogate, which
  // begins with the byte 0xED, could write anything else there.
  std::string_view in_text(std::string_view line, std::string_view content) const {
    const auto at = reinterpret_cast<uintptr_t>(line.data()), own = reinterpret_cast<uintptr_t>(text_);
    if (at - own >= sizeof text_) return line;  // in the text already
    sub_state &st = sub_cur();
    const auto base = reinterpret_cast<uintptr_t>(st.text), from = reinterpret_cast<uintptr_t>(content.data());
    if (!st.text || from < base || from - base > st.text_len || content.size() > st.text_len - (from - base) ||
        line.size() > content.size() || (st.text_strict_utf8 && memchr(line.data(), 0xED, line.size())))
      return line;
    char *place = st.text + (from - base);
    memcpy(place, line.data(), line.size());
    return {place, line.size()};
  }

  // A paragraph its own attributes leave without a span, timed from its
  // context. That context is a TTML document's: paragraphs of other XML
  // (YouTube's srv3 has p elements too) are left alone. One whose end stays
  // open (lyrics often give only begin) is stored now, in document order,
  // and ended by the next paragraph.
  void add_cue_from_context(const ttml_span &model, std::string_view line, std::string_view content) {
    if (!in_tt_ || !model.active) return;
    if (model.end != kTtmlOpen) {
      if (model.begin >= model.end || model.end > SUB_MAX_MS) return;
      ttml_warn_defaults(model.defaults);
      add_cue(model.begin, model.end, line, content);
    } else if (model.may_stay_open && model.begin < SUB_MAX_MS) {
      ttml_warn_defaults(model.defaults);
      open_cue_ = add_cue(model.begin, model.begin, line, content);
      open_cue_start_ = model.begin;
    }
  }

  // The open cue ends where the next paragraph begins, when that is later;
  // otherwise (and after the last paragraph) 3000 ms after its start.
  void end_open_cue(int64_t next_begin) {
    if (open_cue_ < 0) return;
    int64_t stop = next_begin > open_cue_start_ ? next_begin : open_cue_start_ + kOpenCueMs;
    sub_cur().cues[open_cue_].end_ms = static_cast<int32_t>(stop < SUB_MAX_MS ? stop : SUB_MAX_MS);
    open_cue_ = -1;
  }

  const char *cursor_;
  const char *end_;
  sub_forward_finder close_p_;
  sub_forward_finder close_comment_;
  ttml_timing timing_{0, 0.0, 0, 0.0, 1.0};
  int64_t offsets_[kMaxDivDepth] = {};
  int depth_ = 0;
  ttml_timeline timeline_;
  bool in_tt_ = false;  // a tt root element has been met
  int open_cue_ = -1;   // a cue whose end waits for the next paragraph
  int64_t open_cue_start_ = 0;
  char text_[SUB_CUE_LINE_MAX + 1];
};

}  // namespace

int sub_parse_ttml(const char *text, size_t) {
  sub_cur().ttml_warned_tick = false;
  sub_cur().ttml_warned_frame = false;
  // The scan reads forward, never behind a line it has stored, and a line
  // is stored only with its cue: once one is stored the parse succeeds.
  sub_views_end_as_stored nul_as_stored;
  // Every search of the scan ends at the first NUL, as a C string would.
  ttml_scan scan(text, text + sub_text_c_length(text));
  scan.run();
  return sub_parser_done(sub_cur().cue_count > 0, kNoCues);
}

extern const sub_format_desc sub_format_ttml = {
    .name = "ttml", .parse = sub_parse_ttml, .messages = {kNoCues}, .extensions = {".ttml", ".dfxp"}};
