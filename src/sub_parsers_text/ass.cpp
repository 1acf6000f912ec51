// Advanced SubStation Alpha (.ass) and SubStation Alpha (.ssa): sections in
// brackets; only [Events] matters, whose Format line names the columns of the
// Dialogue lines after it.
//
//     [Events]
//     Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text
//     Dialogue: 0,0:00:01.00,0:00:03.50,Default,,0,0,0,,Hello, world\NSecond
//
// Text is the last column and may hold commas. \N and \n break it into cue
// lines; every other override code ({\i1}, \h) stays in the text. Layer,
// Style, margins and the other sections are not read.
#include "sub_parsers_text/ass.h"

#include <algorithm>
#include <cstdint>

#include "sub.h"
#include "sub_parsers_text/cue_line_buffer.h"
#include "sub_util/format_desc.h"
#include "sub_util/lines.h"
#include "sub_util/state.h"
#include "sub_util/strings.h"
#include "sub_util/timestamp.h"

namespace {

// Failure messages.
constexpr char kNoEvents[] = "ASS: no [Events] section";
constexpr char kNoFormatLine[] = "ASS: missing Format line";
constexpr char kFormatIncomplete[] = "ASS: Format missing Start/End/Text";
constexpr char kNoCues[] = "no ASS cues";

// Fields beyond this column of a dialogue line are never looked at.
constexpr size_t kMaxColumns = 64;
// The commas of a dialogue line are found this many bytes at a time.
constexpr size_t kCommaBlock = 64;
// Bytes of a Format name or of a Start/End field that are read.
constexpr size_t kFieldMax = 63;

struct ass_columns {
  size_t start = SIZE_MAX, end = SIZE_MAX, text = SIZE_MAX;
  bool complete() const { return start != SIZE_MAX && end != SIZE_MAX && text != SIZE_MAX; }
};

std::string_view skip_spaces(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') i++;
  return s.substr(i);
}

std::string_view drop_prefix(std::string_view s, std::string_view prefix) {
  return sub_view_istart(s, prefix) ? s.substr(prefix.size()) : s;
}

// The Format line, with or without its "Format:" key.
ass_columns read_format(std::string_view line) {
  ass_columns cols;
  std::string_view rest = skip_spaces(drop_prefix(line, "Format:"));
  for (size_t column = 0;; column++) {
    size_t comma = rest.find(',');
    std::string_view name = sub_view_trim(rest.substr(0, comma).substr(0, kFieldMax));
    if (sub_view_ieq(name, "Start")) {
      cols.start = column;
    } else if (sub_view_ieq(name, "End")) {
      cols.end = column;
    } else if (sub_view_ieq(name, "Text")) {
      cols.text = column;
    }
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  return cols;
}

int field_time(std::string_view field) { return sub_parse_ssa_time_view(sub_view_trim(field.substr(0, kFieldMax))); }

// One event line (trimmed, prefix-free): its cue, if its fields make one.
// The fields ahead of Text end at commas; Text runs to the end of the line.
void read_event(std::string_view line, const ass_columns &cols) {
  if (cols.text >= kMaxColumns || cols.text < cols.start || cols.text < cols.end) return;
  std::string_view start_field, end_field;
  size_t column = 0, field_start = 0;
  for (size_t block = 0; column < cols.text; block += kCommaBlock) {
    if (block >= line.size()) return;
    size_t n = std::min(kCommaBlock, line.size() - block);
    for (uint64_t commas = sub_byte_mask(line.data() + block, n, ','); commas && column < cols.text;
         commas &= commas - 1) {
      size_t i = block + static_cast<size_t>(__builtin_ctzll(commas));
      if (column == cols.start) start_field = line.substr(field_start, i - field_start);
      if (column == cols.end) end_field = line.substr(field_start, i - field_start);
      column++;
      field_start = i + 1;
    }
  }
  std::string_view text = line.substr(field_start);
  int start = field_time(start_field), end = field_time(end_field);
  if (start < 0 || end < 0 || start >= end || text.empty()) return;
  ass_split_text_lines_view(sub_cue_add(start, end), text);
}

// Where the first \N or \n begins; any other backslash is text.
size_t find_hard_break(std::string_view t) {
  for (size_t i = t.find('\\'); i != std::string_view::npos && i + 1 < t.size(); i = t.find('\\', i + 1)) {
    if (t[i + 1] == 'N' || t[i + 1] == 'n') return i;
  }
  return std::string_view::npos;
}

}  // namespace

void ass_split_text_lines_view(int index, std::string_view text) {
  for (;;) {
    size_t brk = find_hard_break(text);
    std::string_view line = text.substr(0, brk);
    if (line.size() >= SUB_CUE_LINE_MAX) {
      sub_cue_add_line_n(index, line.data(), SUB_CUE_LINE_MAX);
      return;
    }
    if (!line.empty()) sub_cue_add_line_n(index, line.data(), line.size());
    if (brk == std::string_view::npos) return;
    text = text.substr(brk + 2);
  }
}

void ass_split_text_lines(int index, const char *text) {
  if (text) ass_split_text_lines_view(index, text);
}

int sub_parse_ass(const char *text, size_t text_len) {
  // Events are read forward, and every cue counts: once a line is stored the
  // parse succeeds.
  sub_views_end_as_stored nul_as_stored;
  sub_line_reader reader(text, text_len);
  std::string_view line;
  bool found = false;
  while (!found && reader.next_cstr(line)) found = sub_view_ieq(line, "[Events]");
  if (!found) return sub_parser_failed(kNoEvents);
  if (!reader.next_cstr(line)) return sub_parser_failed(kNoFormatLine);
  ass_columns cols = read_format(line);
  if (!cols.complete()) return sub_parser_failed(kFormatIncomplete);
  while (reader.next_cstr(line)) {
    line = sub_view_trim(line);
    if (line.empty()) continue;
    if (line[0] == '[') break;
    if (sub_view_istart(line, "Comment:")) continue;
    read_event(skip_spaces(drop_prefix(line, "Dialogue:")), cols);
  }
  return sub_parser_done(sub_cur().cue_count > 0, kNoCues);
}

extern const sub_format_desc sub_format_ass = {
    .name = "ass",
    .parse = sub_parse_ass,
    .messages = {kNoEvents, kNoFormatLine, kFormatIncomplete, kNoCues},
    .extensions = {".ass", ".ssa"},
};
