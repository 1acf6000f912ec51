// Comma fields, number rules and the cue record shared by the danmaku formats.
#include "sub_parsers_rich/danmaku.h"

#include <cfloat>

#include "sub_util/numbers.h"
#include "sub_util/state.h"

int sub_danmaku_split(char *s, char **fields, int max) {
  int count = 0;
  while (count < max) {
    while (*s == ',') s++;
    if (*s == '\0') break;
    fields[count++] = s;
    while (*s != ',' && *s != '\0') s++;
    if (*s == '\0') break;
    *s++ = '\0';
  }
  return count;
}

float sub_danmaku_fontsize(const char *field) { return sub_danmaku_fontsize_of(sub_atof_finite(field)); }

float sub_danmaku_fontsize_of(double v) {
  if (v > static_cast<double>(FLT_MAX) || v < -static_cast<double>(FLT_MAX)) return 0.0f;
  return static_cast<float>(v);
}

uint32_t sub_danmaku_color(const char *field) { return sub_danmaku_color_of(sub_strtoul10(field)); }

uint32_t sub_danmaku_color_of(uint64_t v) { return static_cast<uint32_t>(v & 0xFFFFFFu); }

int32_t sub_danmaku_start_ms(double seconds) { return sub_trunc_i32(seconds * 1000.0); }

namespace {

constexpr ptrdiff_t kMaxColourDigits = 19;  // below 2^64: no overflow rule
constexpr ptrdiff_t kMaxModeDigits = 9;     // below INT_MAX: no saturation

void set_defaults(sub_danmaku *d) {
  d->start_ms = 0;
  d->mode = SUB_DEFAULT_DANMAKU_MODE;
  d->color = SUB_DEFAULT_DANMAKU_COLOR;
  d->fontsize = SUB_DEFAULT_FONTSIZE;
}

// A cursor over comma fields that are plain numbers, each ended by a comma
// (passed) or the end of the string.
struct plain_fields {
  const char *p, *end;

  bool field_end() {
    if (p == end) return true;
    if (*p != ',') return false;
    p++;
    return true;
  }
  bool decimal(double *v) {
    size_t n = sub_read_plain_decimal(p, static_cast<size_t>(end - p), v);
    p += n;
    return n > 0 && field_end();
  }
  bool digits(uint64_t *v, ptrdiff_t max_digits) {
    const char *first = p;
    uint64_t x = 0;
    for (; p < end && p - first < max_digits && *p >= '0' && *p <= '9'; p++)
      x = x * 10 + static_cast<uint64_t>(*p - '0');
    *v = x;
    return p > first && field_end();
  }
  bool read(sub_danmaku_field field, sub_danmaku *d) {
    double v;
    uint64_t n;
    switch (field) {
      case sub_danmaku_field::time:
        if (!decimal(&v)) return false;
        d->start_ms = sub_danmaku_start_ms(v);
        return true;
      case sub_danmaku_field::mode:
        if (!digits(&n, kMaxModeDigits)) return false;
        d->mode = static_cast<int32_t>(n);
        return true;
      case sub_danmaku_field::size:
        if (!decimal(&v)) return false;
        d->fontsize = sub_danmaku_fontsize_of(v);
        return true;
      case sub_danmaku_field::colour:
        if (!digits(&n, kMaxColourDigits)) return false;
        d->color = sub_danmaku_color_of(n);
        return true;
    }
    return false;
  }
};

}  // namespace

int sub_danmaku_read_fields(char *s, const sub_danmaku_field *order, int count, sub_danmaku *d) {
  char *fields[kMaxDanmakuFields];
  int found = sub_danmaku_split(s, fields, count < kMaxDanmakuFields ? count : kMaxDanmakuFields);
  set_defaults(d);
  for (int i = 0; i < found; i++) {
    switch (order[i]) {
      case sub_danmaku_field::time: d->start_ms = sub_danmaku_start_ms(sub_atof_finite(fields[i])); break;
      case sub_danmaku_field::mode: d->mode = sub_atoi(fields[i]); break;
      case sub_danmaku_field::size: d->fontsize = sub_danmaku_fontsize(fields[i]); break;
      case sub_danmaku_field::colour: d->color = sub_danmaku_color(fields[i]); break;
    }
  }
  return found;
}

int sub_danmaku_read_plain(std::string_view s, const sub_danmaku_field *order, int count, sub_danmaku *d) {
  plain_fields f{s.data(), s.data() + s.size()};
  set_defaults(d);
  int read = 0;
  for (; read < count && read < kMaxDanmakuFields && f.p < f.end; read++)
    if (!f.read(order[read], d)) return -1;
  return read > 0 ? read : -1;
}

int sub_danmaku_add(const sub_danmaku &d, const char *text, size_t n) {
  int index = sub_cue_add(d.start_ms, sub_default_end_ms(d.start_ms));
  if (index < 0) return -1;
  sub_cue &cue = sub_cur().cues[index];
  cue.is_danmu = 1;
  cue.danmu_mode = d.mode;
  cue.danmu_color = d.color;
  cue.danmu_fontsize = d.fontsize;
  sub_cue_add_line_n(index, text, n);
  return index;
}
