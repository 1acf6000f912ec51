// What a parse state reads as, shared by libsub.so's accessors (over the
// process-wide state) and the document interface (over a document's own).
// Nothing here changes the state, so any number of threads may read one
// state at once. Out-of-range indices give the values include/sub.h states.
#pragma once

#include <cstddef>

#include "sub_util/state.h"

namespace sub_read {

inline const sub_cue *cue(const sub_state &st, int index) {
  if (index < 0 || index >= st.cue_count) return nullptr;
  return &st.cues[index];
}

inline int start_ms(const sub_state &st, int index) {
  const sub_cue *c = cue(st, index);
  return c ? c->start_ms : -1;
}

inline int end_ms(const sub_state &st, int index) {
  const sub_cue *c = cue(st, index);
  return c ? c->end_ms : -1;
}

inline int line_count(const sub_state &st, int index) {
  const sub_cue *c = cue(st, index);
  return c ? c->lines.count : 0;
}

// Line k of cue index: its text and length, or null when either is out of
// range.
inline const sub_line *line(const sub_state &st, int index, int k) {
  const sub_cue *c = cue(st, index);
  if (!c || k < 0 || k >= c->lines.count) return nullptr;
  return &c->lines.items[k];
}

inline const char *line_text(const sub_state &st, int index, int k) {
  const sub_line *l = line(st, index, k);
  return l ? l->text : nullptr;
}

inline size_t line_size(const sub_state &st, int index, int k) {
  const sub_line *l = line(st, index, k);
  return l ? l->len : 0;
}

inline int is_danmu(const sub_state &st, int index) {
  const sub_cue *c = cue(st, index);
  return c ? c->is_danmu : 0;
}

inline int danmu_mode(const sub_state &st, int index) {
  const sub_cue *c = cue(st, index);
  return c ? c->danmu_mode : 0;
}

inline unsigned int danmu_color(const sub_state &st, int index) {
  const sub_cue *c = cue(st, index);
  return c ? c->danmu_color : 0u;
}

inline float danmu_fontsize(const sub_state &st, int index) {
  const sub_cue *c = cue(st, index);
  return c ? c->danmu_fontsize : 0.0f;
}

inline const char *warning(const sub_state &st, int index) {
  if (index < 0 || index >= st.warning_count) return nullptr;
  return st.warnings[index];
}

// The document, or the static "{}" when there is none.
inline const char *result_json(const sub_state &st) { return st.result_json ? st.result_json : "{}"; }

inline size_t result_json_size(const sub_state &st) { return st.result_json ? st.result_json_len : 2; }

}  // namespace sub_read
