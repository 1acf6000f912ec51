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
