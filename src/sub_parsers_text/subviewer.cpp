// SubViewer 2 (.sub): an [INFORMATION] header block, then cues of a timing
// line and text lines, "[br]" breaking the text into cue lines.
//
//     [INFORMATION]
//     00:00:01.00,00:00:04.50
//     Hello[br]World
//
// Text lines under one timing line are joined with line feeds, so only the
// markers make separate cue lines.
#include "sub_parsers_text/subviewer.h"

#include <cstring>

#include "sub.h"
#include "sub_parsers_text/cue_line_buffer.h"
#include "sub_util/format_desc.h"
#include "sub_util/lines.h"
#include "sub_util/state.h"
#include "sub_util/strings.h"
#include "sub_util/timestamp.h"

namespace {

// Failure messages.
constexpr char kNoHeader[] = "SubViewer: missing [INFORMATION]";
constexpr char kNoTimestamp[] = "SubViewer: no timestamp";
constexpr char kNoCues[] = "no SubViewer cues";

constexpr std::string_view kTimingShape = "00:00:00.00,00:00:00.00";
// The first timing line must stand among this many lines after the header.
constexpr int kTimingWindow = 20;

// The shape as three overlapping words ('.' in a word passes ',' too, so the
// two '.' are checked on their own).
constexpr sub_shape8 kTimingWords[] = {sub_shape8("00:00:00"), sub_shape8(".00,00:0"), sub_shape8("00:00.00")};
constexpr size_t kTimingWordAt[] = {0, 8, 15};
constexpr size_t kTimingDots[] = {8, 20};
constexpr size_t kEndTimeAt = 12;

// Every position of the shape matches ('0' standing for any digit); a NUL
// or the end of the text mismatches.
bool matches_timing(const char *p, size_t available) {
  if (available < kTimingShape.size()) return false;
  for (size_t i = 0; i < 3; i++)
    if (!kTimingWords[i].matches(p + kTimingWordAt[i])) return false;
  return p[kTimingDots[0]] == '.' && p[kTimingDots[1]] == '.';
}

// "hh:mm:ss.cc" where the shape put it.
int shape_clock_ms(const char *p) {
  return sub_two_digits(p) * 3600000 + sub_two_digits(p + 3) * 60000 + sub_two_digits(p + 6) * 1000 +
         sub_two_digits(p + 9) * 10;
}

// Both halves of a line that passed the shape test, read where the shape
// puts them. As the clock reader takes it, a digit right after the end
// time's hundredths is its milliseconds; anything else after it is ignored.
void read_timing(std::string_view line, int &start, int &end) {
  start = shape_clock_ms(line.data());
  end = shape_clock_ms(line.data() + kEndTimeAt);
  if (line.size() > kTimingShape.size() && sub_is_digit(static_cast<unsigned char>(line[kTimingShape.size()])))
    end += line[kTimingShape.size()] - '0';
}

// Where the first "[br]" or "[BR]" (no other spelling) begins at or after
// from, or npos. Each call resumes after the previous marker, so a text is
// scanned once however many markers it holds.
size_t find_marker(std::string_view text, size_t from) {
  for (size_t p = text.find('[', from); p != std::string_view::npos; p = text.find('[', p + 1)) {
    std::string_view rest = text.substr(p + 1, 3);
    if (rest == "br]" || rest == "BR]") return p;
  }
  return std::string_view::npos;
}

// The cue's joined text split at the markers; pieces are trimmed and empty
// ones dropped.
void add_marked_lines(int cue, std::string_view text) {
  for (size_t from = 0;;) {
    size_t marker = find_marker(text, from);
    std::string_view piece =
        sub_view_trim(text.substr(from, marker == std::string_view::npos ? marker : marker - from));
    if (!piece.empty()) sub_cue_add_line_n(cue, piece.data(), piece.size());
    if (marker == std::string_view::npos) return;
    from = marker + 4;
  }
}

}  // namespace

int is_subviewer_ts(const char *line) {
  return line && matches_timing(line, strnlen(line, kTimingShape.size())) ? 1 : 0;
}

bool is_subviewer_ts_view(std::string_view line) { return matches_timing(line.data(), line.size()); }

int sub_parse_subviewer(const char *text, size_t text_len) {
  // Lines are read forward, a cue's text one marker after the other, and
  // every cue counts: once a line is stored the parse succeeds.
  sub_views_end_as_stored nul_as_stored;
  sub_line_reader reader(text, text_len);
  std::string_view line;
  if (!reader.next_cstr(line) || !sub_view_ieq(line, "[INFORMATION]")) {
    return sub_parser_failed(kNoHeader);
  }
  bool found = false;
  for (int i = 0; i < kTimingWindow && !found && reader.next_cstr(line); i++) found = is_subviewer_ts_view(line);
  if (!found) return sub_parser_failed(kNoTimestamp);

  sub_cue_line_buffer joined;
  bool more = true;
  while (more) {
    int start, end;
    read_timing(line, start, end);
    joined.clear();
    while ((more = reader.next_cstr(line)) && !is_subviewer_ts_view(line)) {
      if (line.empty()) continue;
      if (!joined.append_line(line)) return SUB_ERR_NOMEM;
    }
    if (start >= 0 && end > start && joined.size()) add_marked_lines(sub_cue_add(start, end), joined.view());
  }
  return sub_parser_done(sub_cur().cue_count > 0, kNoCues);
}

extern const sub_format_desc sub_format_subviewer = {
    .name = "subviewer",
    .parse = sub_parse_subviewer,
    .messages = {kNoHeader, kNoTimestamp, kNoCues},
    .extensions = {},
};
