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
// for values a float cannot hold.
bool read_seconds(const char *value, float *out) {
  double seconds = sub_strtod(value, nullptr);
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

// start_ms and end_ms of an element, or false when either is unusable.
bool element_span(std::string_view tag, int32_t *start_ms, int32_t *end_ms) {
  char start_value[kValueSize] = "", dur_value[kValueSize] = "";
  static constexpr std::string_view kNames[] = {"start", "dur"};
  char *const values[] = {start_value, dur_value};
  xml_get_attrs(tag, kNames, values, 2, kValueSize);
  float start = 0, dur = 0;
  if (!read_seconds(start_value, &start) || !read_seconds(dur_value, &dur)) return false;
  float start_product = start * 1000.0f;
  float end_sum = dur + start;
  float end_product = end_sum * 1000.0f;
  return float_ms(start_product, start_ms) && float_ms(end_product, end_ms);
}

bool is_text_element(const char *p, const char *end) {
  return end - p > 5 && sub_view_istart(std::string_view(p, 5), "<text") && (p[5] == ' ' || p[5] == '>');
}

class ytxml_scan {
 public:
  ytxml_scan(const char *text, const char *end) : cursor_(text), end_(end), close_("</text>", 7, end) {}

  void run() {
    while (const char *at = sub_find_ci(cursor_, end_, "<text", 5)) {
      if (!is_text_element(at, end_)) {
        cursor_ = at + 5;
        continue;
      }
      const char *gt = static_cast<const char *>(memchr(at, '>', static_cast<size_t>(end_ - at)));
      if (!gt) return;
      read_element(at, gt);
    }
  }

 private:
  void read_element(const char *at, const char *gt) {
    bool self_closing = gt[-1] == '/';
    // Attributes are read from the first kTagMax bytes of the tag.
    std::string_view tag(at, std::min(static_cast<size_t>(gt - at) + 1, kTagMax));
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
    if (!element_span(tag, &start_ms, &end_ms) || start_ms >= end_ms || line.empty()) return;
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
