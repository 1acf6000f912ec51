// SubRip (.srt): numbered blocks separated by blank lines, each a timing
// line and the cue's text lines.
//
//     1
//     00:00:01,000 --> 00:00:02,500
//     Hello <i>world</i>
//
// The index line is optional, "->" and "- >" pass for the arrow, times may
// have two fields (minutes and seconds), and whatever follows the end time
// (coordinates) is ignored. Text is kept as written, trimmed.
#include "sub_parsers_text/srt.h"

#include "sub.h"
#include "sub_parsers_text/timed_blocks.h"
#include "sub_util/format_desc.h"
#include "sub_util/state.h"

namespace {

// Failure messages.
constexpr char kNoCues[] = "no SRT cues";

}  // namespace

int sub_parse_srt(const char *text, size_t text_len) {
  // The block reader reads forward, and a cue it keeps has a line: once a
  // line is stored the parse succeeds.
  sub_views_end_as_stored nul_as_stored;
  sub_read_timed_blocks(text, text_len, {nullptr, true});
  return sub_parser_done(sub_cur().cue_count > 0, kNoCues);
}

extern const sub_format_desc sub_format_srt = {
    .name = "srt", .parse = sub_parse_srt, .messages = {kNoCues}, .extensions = {".srt"}};
