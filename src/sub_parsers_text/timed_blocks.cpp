#include "sub_parsers_text/timed_blocks.h"

#include <cstring>

#include "sub_util/lines.h"
#include "sub_util/state.h"
#include "sub_util/strings.h"
#include "sub_util/timestamp.h"

namespace {

constexpr size_t kBeforeArrowMax = 127;
constexpr size_t kAfterArrowMax = 255;

struct arrow_match {
  size_t pos;
  size_t len;
};

// The three spellings are searched in turn: the order decides, not which
// stands first in the line.
bool find_arrow(std::string_view line, arrow_match &m) {
  for (std::string_view arrow : {std::string_view("-->"), std::string_view("- >"), std::string_view("->")}) {
    size_t pos = line.find(arrow);
    if (pos != std::string_view::npos) {
      m = {pos, arrow.size()};
      return true;
    }
  }
  return false;
}

// Only the first `max` bytes of a side of the arrow are read.
int time_of(std::string_view part, size_t max) { return sub_parse_hms_ms_view(part.substr(0, max), 0); }

}  // namespace

bool srt_try_tc_view(std::string_view line, int *start_ms, int *end_ms) {
  arrow_match arrow;
  if (!find_arrow(line, arrow)) return false;
  int start = time_of(line.substr(0, arrow.pos), kBeforeArrowMax);
  int end = time_of(line.substr(arrow.pos + arrow.len), kAfterArrowMax);
  if (start < 0 || end < 0) return false;
  *start_ms = start;
  *end_ms = end;
  return true;
}

int srt_try_tc(const char *line, int *start_ms, int *end_ms) {
  return line && srt_try_tc_view(line, start_ms, end_ms) ? 1 : 0;
}

void sub_read_timed_blocks(const char *text, size_t text_len, sub_block_line_filter skip_line) {
  sub_line_reader reader(text, text_len);
  std::string_view raw;
  bool in_block = false, timing_seen = false;
  int cue = -1;
  auto end_block = [&] {
    if (cue >= 0 && g_sub.cues[cue].lines.count == 0) sub_cue_withdraw_last();
    in_block = timing_seen = false;
    cue = -1;
  };
  while (reader.next_cstr(raw)) {
    std::string_view line = sub_view_trim(raw);
    if (line.empty()) {
      if (in_block) end_block();
      continue;
    }
    in_block = true;
    if (timing_seen) {
      sub_cue_add_line_n(cue, line.data(), line.size());
      continue;
    }
    if (skip_line && skip_line(line)) continue;
    int start, end;
    if (srt_try_tc_view(line, &start, &end)) {
      cue = sub_cue_add(start, end);
      timing_seen = true;
    }
  }
  if (in_block) end_block();
}
