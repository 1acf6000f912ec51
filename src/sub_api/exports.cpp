// The read side of the C interface: accessors over the parse state.
#include "sub.h"
#include "sub_util/state.h"

namespace {

const sub_cue *cue_at(int index) {
  if (index < 0 || index >= g_sub.cue_count) return nullptr;
  return &g_sub.cues[index];
}

}  // namespace

extern "C" {

SUB_API void sub_clear(void) noexcept { sub_state_reset(); }

SUB_API int sub_cue_count(void) noexcept { return g_sub.cue_count; }

SUB_API int sub_cue_start_ms(int cue) noexcept {
  const sub_cue *c = cue_at(cue);
  return c ? c->start_ms : -1;
}

SUB_API int sub_cue_end_ms(int cue) noexcept {
  const sub_cue *c = cue_at(cue);
  return c ? c->end_ms : -1;
}

SUB_API int sub_cue_line_count(int cue) noexcept {
  const sub_cue *c = cue_at(cue);
  return c ? c->lines.count : 0;
}

SUB_API const char *sub_cue_line(int cue, int line) noexcept {
  const sub_cue *c = cue_at(cue);
  if (!c || line < 0 || line >= c->lines.count) return nullptr;
  return c->lines.items[line];
}

SUB_API int sub_cue_is_danmu(int cue) noexcept {
  const sub_cue *c = cue_at(cue);
  return c ? c->is_danmu : 0;
}

SUB_API int sub_cue_danmu_mode(int cue) noexcept {
  const sub_cue *c = cue_at(cue);
  return c ? c->danmu_mode : 0;
}

SUB_API unsigned int sub_cue_danmu_color(int cue) noexcept {
  const sub_cue *c = cue_at(cue);
  return c ? c->danmu_color : 0u;
}

SUB_API float sub_cue_danmu_fontsize(int cue) noexcept {
  const sub_cue *c = cue_at(cue);
  return c ? c->danmu_fontsize : 0.0f;
}

SUB_API const char *sub_last_error(void) noexcept { return g_sub.error; }

SUB_API int sub_warning_count(void) noexcept { return g_sub.warning_count; }

SUB_API const char *sub_warning(int index) noexcept {
  if (index < 0 || index >= g_sub.warning_count) return nullptr;
  return g_sub.warnings[index];
}

SUB_API int sub_detected_format(void) noexcept { return g_sub.detected_format; }

SUB_API const char *sub_result_json(void) noexcept { return g_sub.result_json ? g_sub.result_json : "{}"; }

}  // extern "C"
