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

#include <algorithm>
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

// Seconds as a float; a missing or non-numeric value is 0. False for NaN and
// for values a float cannot hold. The value is a view into the tag (null
// when the attribute is missing); a plain decimal is read where it stands,
// anything else from a terminated copy, as the C library reads it.
bool read_seconds(std::string_view value, float *out) {
  double seconds = 0;
  if (value.data() && !sub_read_plain_decimal(value.data(), value.size(), &seconds)) {
    char copy[kValueSize];
    memcpy(copy, value.data(), value.size());
    copy[value.size()] = '\0';
    seconds = sub_strtod(copy, nullptr);
  }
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

// start_ms and end_ms of an element from its start and dur values, or false
// when either is unusable.
bool element_span(const std::string_view *values, int32_t *start_ms, int32_t *end_ms) {
  float start = 0, dur = 0;
  if (!read_seconds(values[0], &start) || !read_seconds(values[1], &dur)) return false;
  float start_product = start * 1000.0f;
  float end_sum = dur + start;
  float end_product = end_sum * 1000.0f;
  return float_ms(start_product, start_ms) && float_ms(end_product, end_ms);
}

bool is_text_element(const char *p, const char *end) {
  return end - p > 5 && sub_view_istart(std::string_view(p, 5), "<text") && (p[5] == ' ' || p[5] == '>');
}

// The longest value the usual tag's reading takes; longer ones (which the
// lookup would cut at kValueSize - 1 bytes) go to the lookup.
constexpr size_t kUsualValueMax = 32;

bool starts_with(const char *p, const char *end, std::string_view prefix) {
  return static_cast<size_t>(end - p) >= prefix.size() && memcmp(p, prefix.data(), prefix.size()) == 0;
}

// The end of the digits and points at p when a '"' follows them, else null.
const char *usual_value_end(const char *p, const char *end) {
  const char *limit = p + std::min(static_cast<size_t>(end - p), kUsualValueMax);
  while (p < limit && (sub_is_digit(static_cast<unsigned char>(*p)) || *p == '.')) p++;
  return p < limit && *p == '"' ? p : nullptr;
}

// The start tag as YouTube writes it, <text start="S" dur="D"> with S and D
// made of digits and points, read at its fixed places: returns its '>' and
// sets the values the lookup would find, for no byte before the '>' is
// another '>', '=' or quote. Null for any other spelling, left to the lookup.
const char *read_usual_tag(const char *at, const char *end, std::string_view *timing) {
  const char *start = at + 13;  // past <text start="
  if (!starts_with(at + 5, end, " start=\"")) return nullptr;
  const char *start_end = usual_value_end(start, end);
  if (!start_end || !starts_with(start_end, end, "\" dur=\"")) return nullptr;
  const char *dur = start_end + 7;
  const char *dur_end = usual_value_end(dur, end);
  if (!dur_end || !starts_with(dur_end + 1, end, ">")) return nullptr;
  timing[0] = std::string_view(start, static_cast<size_t>(start_end - start));
  timing[1] = std::string_view(dur, static_cast<size_t>(dur_end - dur));
  return dur_end + 1;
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
      // Otherwise the tag's '>' and its timing values are found in one pass
      // over its first kTagMax bytes.
      std::string_view timing[2];
      const char *gt = read_usual_tag(at, end_, timing);
      if (!gt) gt = xml_find_tag_attrs(at, end_, kTagMax, kTimingNames, timing, 2, kValueSize);
      if (!gt) return;
      read_element(gt, timing);
    }
  }

 private:
  void read_element(const char *gt, const std::string_view *timing) {
    bool self_closing = gt[-1] == '/';
    cursor_ = gt + 1;
    if (self_closing) return;  // no content, so no cue
    // Plain text is seen to end at the closing tag in the one scan.
    const char *close = sub_plain_content_end(gt + 1, end_, "</text>", 7);
    const bool plain = close != nullptr;
    if (!plain) close = close_.find(gt);
    if (!close) return;
    std::string_view line = plain ? sub_plain_text(gt + 1, close, SUB_CUE_LINE_MAX)
                                  : sub_markup_text(gt + 1, close, text_, SUB_CUE_LINE_MAX);
    cursor_ = close + 7;
    int32_t start_ms = 0, end_ms = 0;
    if (!element_span(timing, &start_ms, &end_ms) || start_ms >= end_ms || line.empty()) return;
    int index = sub_cue_add(start_ms, end_ms);
    if (index >= 0) sub_cue_add_line_n(index, line.data(), line.size());
  }

  const char *cursor_;
  const char *end_;
  sub_forward_finder close_;
  char text_[SUB_CUE_LINE_MAX + 1];
};

}  // namespace

int sub_parse_ytxml(const char *text, size_t) {
  // Every search ends at the first NUL, as a C string would.
  ytxml_scan scan(text, text + strlen(text));
  scan.run();
  return sub_parser_done(sub_cur().cue_count > 0, kNoCues);
}

extern const sub_format_desc sub_format_ytxml = {
    .name = "ytxml", .parse = sub_parse_ytxml, .messages = {kNoCues}, .extensions = {".xml"}};
