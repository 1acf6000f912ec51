// The read side of the C interface: accessors over the process-wide state.
#include "sub.h"
#include "sub_api/parse.h"
#include "sub_api/readers.h"
#include "sub_util/state.h"

extern "C" {

// Pointers handed out earlier, such as cue lines, must not be used after this.
SUB_API void sub_clear(void) noexcept { sub_state_release(g_sub); }

SUB_API int sub_cue_count(void) noexcept { return g_sub.cue_count; }

SUB_API int sub_cue_start_ms(int cue) noexcept { return sub_read::start_ms(g_sub, cue); }

SUB_API int sub_cue_end_ms(int cue) noexcept { return sub_read::end_ms(g_sub, cue); }

SUB_API int sub_cue_line_count(int cue) noexcept { return sub_read::line_count(g_sub, cue); }

// The pointer leads into text the state owns, so the next sub_parse ends its life too.
SUB_API const char *sub_cue_line(int cue, int line) noexcept { return sub_read::line_text(g_sub, cue, line); }

SUB_API int sub_cue_is_danmu(int cue) noexcept { return sub_read::is_danmu(g_sub, cue); }

SUB_API int sub_cue_danmu_mode(int cue) noexcept { return sub_read::danmu_mode(g_sub, cue); }

SUB_API unsigned int sub_cue_danmu_color(int cue) noexcept { return sub_read::danmu_color(g_sub, cue); }

SUB_API float sub_cue_danmu_fontsize(int cue) noexcept { return sub_read::danmu_fontsize(g_sub, cue); }

SUB_API const char *sub_last_error(void) noexcept { return g_sub.error; }

SUB_API int sub_warning_count(void) noexcept { return g_sub.warning_count; }

SUB_API const char *sub_warning(int index) noexcept { return sub_read::warning(g_sub, index); }

// Names the parser that succeeded, which may not be the one requested: a MicroDVD request rescued
// by its retry reads as SubViewer.
SUB_API int sub_detected_format(void) noexcept { return g_sub.detected_format; }

SUB_API const char *sub_result_json(void) noexcept {
  // The first call after a successful parse builds the text here and so changes g_sub; two threads
  // must not make it at once. Later calls find nothing pending.
  sub_write_pending_json(g_sub);
  return sub_read::result_json(g_sub);
}

}  // extern "C"
