// YouTube timed text (.xml): text elements whose start and dur attributes
// are seconds and whose content is the caption.
//
//     <transcript>
//       <text start="1.23" dur="2.5">Hello &amp;amp; welcome</text>
//     </transcript>
//
// Times are kept in single precision, as the format's own players do, so
// start="0.251" starts at 250 ms. Markup inside the content is dropped and
// its character references are decoded once (YouTube escapes them twice; the
// inner level stays as written).
#include "sub_parsers_rich/ytxml.h"

#include <cfloat>
#include <cstdint>
#include <cstring>

#include "sub.h"
#include "sub_parsers_rich/xml_attr.h"
#include "sub_util/format_desc.h"
#include "sub_util/markup.h"
#include "sub_util/numbers.h"
#include "sub_util/state.h"
#include "sub_util/strings.h"

namespace {

// Failure messages.
constexpr char kNoCues[] = "no YouTube XML cues";

constexpr size_t kTagMax = 511;
constexpr size_t kValueSize = 64;

// A text element's start and dur in seconds, as read (0 when missing).
struct element_seconds {
  double start = 0, dur = 0;
};

// The seconds in a value, a view into the tag (null when the attribute is
// missing); a missing or non-numeric value is 0. A plain decimal is read
// where it stands, anything else from a terminated copy, as the C library
// reads it.
double read_seconds(std::string_view value) {
  double seconds = 0;
  if (value.data() && !sub_read_plain_decimal(value.data(), value.size(), &seconds)) {
    char copy[kValueSize];
    memcpy(copy, value.data(), value.size());
    copy[value.size()] = '\0';
    seconds = sub_strtod(copy, nullptr);
  }
  return seconds;
}

// Seconds as a float; false for NaN and for values a float cannot hold.
bool float_seconds(double seconds, float *out) {
  if (!(seconds >= -FLT_MAX && seconds <= FLT_MAX)) return false;
  *out = static_cast<float>(seconds);
  return true;
}

// Truncates float milliseconds toward zero; false when they are not finite
// or do not fit a signed 32-bit int.
bool float_ms(float ms, int32_t *out) {
  if (!(ms >= -2147483648.0f && ms < 2147483648.0f)) return false;
  *out = static_cast<int32_t>(ms);
  return true;
}

// The attributes a text element's timing is read from, in this order.
constexpr std::string_view kTimingNames[] = {"start", "dur"};

// start_ms and end_ms of an element, or false when either is unusable.
bool element_span(const element_seconds &seconds, int32_t *start_ms, int32_t *end_ms) {
  float start = 0, dur = 0;
  if (!float_seconds(seconds.start, &start) || !float_seconds(seconds.dur, &dur)) return false;
  float start_product = start * 1000.0f;
  float end_sum = dur + start;
  float end_product = end_sum * 1000.0f;
  return float_ms(start_product, start_ms) && float_ms(end_product, end_ms);
}

bool is_text_element(const char *p, const char *end) {
  return end - p > 5 && sub_view_istart(std::string_view(p, 5), "<text") && (p[5] == ' ' || p[5] == '>');
}

bool starts_with(const char *p, const char *end, std::string_view prefix) {
  return static_cast<size_t>(end - p) >= prefix.size() && memcmp(p, prefix.data(), prefix.size()) == 0;
}

// A value that is a plain decimal up to its closing '"', read where it
// stands: returns the quote, or null when the value is anything else.
const char *read_usual_value(const char *p, const char *end, double *seconds) {
  size_t n = sub_read_plain_decimal(p, static_cast<size_t>(end - p), seconds);
  return n && p + n < end && p[n] == '"' ? p + n : nullptr;
}

// The start tag as YouTube writes it, <text start="S" dur="D"> with plain
// decimals S and D, read at its fixed places: returns its '>' and sets the
// seconds the lookup's values give, for no byte before the '>' is another
// '>', '=' or quote, and no decimal is longer than the lookup's values. Null
// for any other spelling, left to the lookup.
const char *read_usual_tag(const char *at, const char *end, element_seconds *seconds) {
  if (!starts_with(at + 5, end, " start=\"")) return nullptr;
  const char *start_end = read_usual_value(at + 13, end, &seconds->start);
  if (!start_end || !starts_with(start_end, end, "\" dur=\"")) return nullptr;
  const char *dur_end = read_usual_value(start_end + 7, end, &seconds->dur);
  if (!dur_end || !starts_with(dur_end + 1, end, ">")) return nullptr;
  return dur_end + 1;
}

// The tag at `at` read by the lookup, in one pass over its first kTagMax
// bytes: returns its '>' (null when there is none) and sets its seconds.
const char *look_up_tag(const char *at, const char *end, element_seconds *seconds) {
  std::string_view values[2];
  const char *gt = xml_find_tag_attrs(at, end, kTagMax, kTimingNames, values, 2, kValueSize);
  if (gt) *seconds = {read_seconds(values[0]), read_seconds(values[1])};
  return gt;
}

// The first "<text" (any case) at or after p, or null. Elements mostly
// follow one another with only white space between them, which holds no
// '<', so what follows it is looked at before the search.
const char *next_text_tag(const char *p, const char *end) {
  while (p < end && sub_is_blank(static_cast<unsigned char>(*p))) p++;
  if (end - p >= 5 && sub_mem_ieq(p, "<text", 5)) return p;
  return sub_find_ci(p, end, "<text", 5);
}

class ytxml_scan {
 public:
  ytxml_scan(const char *text, const char *end) : cursor_(text), end_(end), close_("</text>", 7, end) {}

  void run() {
    while (const char *at = next_text_tag(cursor_, end_)) {
      if (!is_text_element(at, end_)) {
        cursor_ = at + 5;
        continue;
      }
      element_seconds seconds;
      const char *gt = read_usual_tag(at, end_, &seconds);
      if (!gt) gt = look_up_tag(at, end_, &seconds);
      if (!gt) return;
      read_element(gt, seconds);
    }
  }

 private:
  void read_element(const char *gt, const element_seconds &seconds) {
    bool self_closing = gt[-1] == '/';
    cursor_ = gt + 1;
    if (self_closing) return;  // no content, so no cue
    // The content's first markup byte: at the closing tag, the content is
    // plain text; at a reference, the closing tag is mostly the next '<'.
    const char *content = gt + 1;
    const char *markup = sub_find_markup_byte(content, end_);
    const bool plain = closes_at(markup);
    const char *close = plain ? markup : nullptr;
    if (!plain && markup != end_ && *markup == '&') {
      const char *angle = sub_find_angle(markup, end_);
      if (closes_at(angle)) close = angle;
    }
    if (!close) close = close_.find(markup);
    if (!close) return;
    std::string_view line = plain ? sub_plain_text(content, close, SUB_CUE_LINE_MAX)
                                  : sub_markup_text(content, close, text_, SUB_CUE_LINE_MAX);
    cursor_ = close + 7;
    int32_t start_ms = 0, end_ms = 0;
    if (!element_span(seconds, &start_ms, &end_ms) || start_ms >= end_ms || line.empty()) return;
    int index = sub_cue_add(start_ms, end_ms);
    if (index >= 0) sub_cue_add_line_n(index, line.data(), line.size());
  }

  // Whether a "</text>" (any case) begins at p.
  bool closes_at(const char *p) const { return static_cast<size_t>(end_ - p) >= 7 && sub_mem_ieq(p, "</text>", 7); }

  const char *cursor_;
  const char *end_;
  sub_forward_finder close_;
  char text_[SUB_CUE_LINE_MAX + 1];
};

}  // namespace

int sub_parse_ytxml(const char *text, size_t) {
  // The scan reads forward, never behind a line it has stored, and a line
  // is stored only with its cue: once one is stored the parse succeeds.
  sub_views_end_as_stored nul_as_stored;
  // Every search ends at the first NUL, as a C string would.
  ytxml_scan scan(text, text + sub_text_c_length(text));
  scan.run();
  return sub_parser_done(sub_cur().cue_count > 0, kNoCues);
}

extern const sub_format_desc sub_format_ytxml = {
    .name = "ytxml", .parse = sub_parse_ytxml, .messages = {kNoCues}, .extensions = {".xml"}};
