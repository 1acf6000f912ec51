// WebVTT (.vtt): a "WEBVTT" signature, then blank-line separated blocks; a
// cue block is an optional identifier, a timing line and the text lines.
//
//     WEBVTT
//
//     00:01.000 --> 00:04.000 align:start
//     <v Narrator>Hello &amp; welcome
//
// Read with the SubRip block reader: what WebVTT adds is that the signature
// and the NOTE, STYLE and REGION keywords never pass for a timing line, so
// header and comment blocks yield no cue. The signature itself is optional,
// cue settings are ignored, and cue text (spans, references) is kept as
// written, trimmed.
#include "sub_parsers_text/vtt.h"

#include <string_view>

#include "sub.h"
#include "sub_parsers_text/timed_blocks.h"
#include "sub_util/format_desc.h"
#include "sub_util/state.h"
#include "sub_util/strings.h"

namespace {

// Failure messages.
constexpr char kNoCues[] = "no VTT cues";

constexpr std::string_view kKeywords[] = {"WEBVTT", "NOTE", "STYLE", "REGION"};

// A prefix test, so "NOTES" or "Styled" ahead of a timing line are passed
// over too; once the timing line is read, such lines are cue text. Most
// lines (identifiers, timing lines) fail on their first letter.
bool is_keyword_line(std::string_view line) {
  if (line.empty()) return false;
  unsigned char first = sub_ascii_lower(static_cast<unsigned char>(line[0]));
  if (first != 'w' && first != 'n' && first != 's' && first != 'r') return false;
  for (std::string_view keyword : kKeywords) {
    if (sub_view_istart(line, keyword)) return true;
  }
  return false;
}

}  // namespace

int sub_parse_vtt(const char *text, size_t text_len) {
  // The block reader reads forward, and a cue it keeps has a line: once a
  // line is stored the parse succeeds.
  sub_views_end_as_stored nul_as_stored;
  sub_read_timed_blocks(text, text_len, {is_keyword_line, false});
  return sub_parser_done(sub_cur().cue_count > 0, kNoCues);
}

extern const sub_format_desc sub_format_vtt = {
    .name = "vtt", .parse = sub_parse_vtt, .messages = {kNoCues}, .extensions = {".vtt", ".webvtt"}};
