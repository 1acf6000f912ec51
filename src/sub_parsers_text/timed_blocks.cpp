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

// The three spellings are looked for in turn: the order decides, not which
// stands first in the line. One walk over the dashes finds the first of each.
// Each spelling ends in '>', so the walk starts two bytes before the line's
// first '>', at first_close.
bool find_arrow(std::string_view line, size_t first_close, arrow_match &m) {
  size_t from = first_close < 2 ? 0 : first_close - 2;
  size_t spaced = std::string_view::npos, short_arrow = std::string_view::npos;
  for (size_t dash = line.find('-', from); dash != std::string_view::npos; dash = line.find('-', dash + 1)) {
    std::string_view after = line.substr(dash + 1, 2);
    if (after == "->") {
      m = {dash, 3};
      return true;
    }
    if (spaced == std::string_view::npos && after == " >") spaced = dash;
    if (short_arrow == std::string_view::npos && !after.empty() && after[0] == '>') short_arrow = dash;
  }
  if (spaced != std::string_view::npos) {
    m = {spaced, 3};
    return true;
  }
  if (short_arrow != std::string_view::npos) {
    m = {short_arrow, 2};
    return true;
  }
  return false;
}

// The timing line nearly every file holds, "hh:mm:ss,mmm --> hh:mm:ss,mmm"
// (one to three hour digits, either fraction separator), checked and read
// at fixed positions. The general reader reads such a line to the same
// times, ignoring whatever follows the end time in both cases.
constexpr std::string_view kUsualArrow = " --> ";

// Two clocks of one hour digit and the arrow: a shorter line, or one that
// does not begin with a digit, is not of the usual shape (text lines, cue
// numbers) and is passed to the general reading at once.
constexpr size_t kShortestUsualTiming = 27;

// The commonest of them, with two hour digits on both sides, is four words
// at fixed places ("hh:mm:ss", ",mmm -->", " hh:mm:s", "s:ss,mmm", the last
// two overlapping), checked with one test.
constexpr size_t kTwoDigitTiming = 29;

inline bool read_two_digit_timing(const char *p, int *start_ms, int *end_ms) {
  constexpr sub_shape8 kStart("00:00:00"), kStartEnd(".000 -->"), kEnd(" 00:00:0"), kEndEnd("0:00.000");
  const uint64_t start = sub_load8_le(p), start_end = sub_load8_le(p + 8), end = sub_load8_le(p + 16),
                 end_end = sub_load8_le(p + 21);
  if ((kStart.misfit(start) | kStartEnd.misfit(start_end) | kEnd.misfit(end) | kEndEnd.misfit(end_end)) != 0)
    return false;
  const uint64_t start_pairs = sub_word_digit_pairs(start), end_pairs = sub_word_digit_pairs(end),
                 end_end_pairs = sub_word_digit_pairs(end_end);
  *start_ms = static_cast<int>((start_pairs & 0xFF) * 3600000 + (start_pairs >> 24 & 0xFF) * 60000 +
                               (start_pairs >> 48 & 0xFF) * 1000) +
              sub_three_digits_word(start_end, 1);
  *end_ms = static_cast<int>((end_pairs >> 8 & 0xFF) * 3600000 + (end_pairs >> 32 & 0xFF) * 60000 +
                             (end_end_pairs >> 16 & 0xFF) * 1000) +
            sub_three_digits_word(end_end, 5);
  return true;
}

inline bool read_usual_timing(std::string_view line, int *start_ms, int *end_ms) {
  if (line.size() < kShortestUsualTiming || !sub_is_digit(static_cast<unsigned char>(line[0]))) return false;
  if (line.size() >= kTwoDigitTiming && read_two_digit_timing(line.data(), start_ms, end_ms)) return true;
  int start, end;
  size_t len = sub_read_fixed_hms_ms(line, &start);
  if (len == 0 || line.substr(len, kUsualArrow.size()) != kUsualArrow) return false;
  if (sub_read_fixed_hms_ms(line.substr(len + kUsualArrow.size()), &end) == 0) return false;
  *start_ms = start;
  *end_ms = end;
  return true;
}

// Only the first `max` bytes of a side of the arrow are read.
int time_of(std::string_view part, size_t max) { return sub_parse_hms_ms_view(part.substr(0, max), 0); }

// A timing line of another spelling whose first '>' stands at first_close.
bool read_timing_with_arrow(std::string_view line, size_t first_close, int *start_ms, int *end_ms) {
  arrow_match arrow;
  if (!find_arrow(line, first_close, arrow)) return false;
  int start = time_of(line.substr(0, arrow.pos), kBeforeArrowMax);
  int end = time_of(line.substr(arrow.pos + arrow.len), kAfterArrowMax);
  if (start < 0 || end < 0) return false;
  *start_ms = start;
  *end_ms = end;
  return true;
}

// Every spelling but the usual one. Each ends in '>': a line without one (a
// WebVTT identifier such as "cue-12", a dialogue dash) is passed over here,
// without a call into the arrow search.
inline bool read_other_timing(std::string_view line, int *start_ms, int *end_ms) {
  const size_t first_close = line.find('>');
  return first_close != std::string_view::npos && read_timing_with_arrow(line, first_close, start_ms, end_ms);
}

}  // namespace

bool srt_try_tc_view(std::string_view line, int *start_ms, int *end_ms) {
  return read_usual_timing(line, start_ms, end_ms) || read_other_timing(line, start_ms, end_ms);
}

int srt_try_tc(const char *line, int *start_ms, int *end_ms) {
  return line && srt_try_tc_view(line, start_ms, end_ms) ? 1 : 0;
}

namespace {

bool is_number_line(std::string_view line) {
  if (line.empty()) return false;
  for (char c : line)
    if (!sub_is_digit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Walks the text line by line. A block is a run of non-blank lines. Its
// first timing line starts a cue; inside the block a later timing line
// starts the next cue (writers that leave out the blank line), and a line of
// digits right before it is that cue's number rather than text.
// Most lines begin and end with a byte above the blanks: those are kept as
// they are without a walk from either end.
std::string_view trimmed(std::string_view raw) {
  if (!raw.empty() && static_cast<unsigned char>(raw.front()) > ' ' && static_cast<unsigned char>(raw.back()) > ' ')
    return raw;
  return sub_view_trim(raw);
}

class timed_block_reader {
 public:
  timed_block_reader(const char *text, size_t text_len, const sub_block_rules &rules)
      : text_(text), text_end_(text + text_len), rules_(rules) {}

  // The line reader is a local, so that its state stays in registers.
  void run() {
    sub_dash_line_reader reader(text_, static_cast<size_t>(text_end_ - text_));
    std::string_view raw;
    while (reader.next_cstr(raw)) {
      std::string_view line = trimmed(raw);
      if (line.empty()) {
        if (in_block_) end_block();
        continue;
      }
      if (!in_block_) begin_block(raw, line);
      read_line(line, reader.line_may_hold_dash());
      if (timing_seen_ && !read_text_lines(reader)) break;
    }
    if (in_block_) end_block();
    close_cue();
  }

 private:
  void begin_block(std::string_view raw, std::string_view first) {
    in_block_ = true;
    timing_seen_ = false;
    block_start_ = raw.data();
    first_line_ = first;
  }

  // The lines after a timing line, up to the blank line that ends the
  // block (which is ended here) or to the end of the text (false). A line
  // without a dash that does not begin with a digit can be neither a timing
  // line nor a cue number: it is text, taken without the other checks.
  bool read_text_lines(sub_dash_line_reader &reader) {
    std::string_view raw;
    while (reader.next_cstr(raw)) {
      std::string_view line = trimmed(raw);
      if (line.empty()) {
        end_block();
        return true;
      }
      const bool may_time = reader.line_may_hold_dash();
      if (!may_time && !sub_is_digit(static_cast<unsigned char>(line[0]))) {
        flush_number();
        add_line(line);
      } else {
        read_line(line, may_time);
      }
    }
    return false;
  }

  // Every timing line holds a dash: a line known to hold none is not read
  // as one.
  void read_line(std::string_view line, bool may_time) {
    int start, end;
    // The usual timing line first: neither a keyword line nor a number line
    // can have its shape.
    if (read_usual_timing(line, &start, &end)) {
      number_ = {};
      open_cue(start, end);
      timing_seen_ = true;
      return;
    }
    if (!timing_seen_) {
      if (rules_.skip_line && rules_.skip_line(line)) return;
      if (may_time && read_other_timing(line, &start, &end)) {
        open_cue(start, end);
        timing_seen_ = true;
      }
      return;
    }
    if (may_time && read_other_timing(line, &start, &end)) {
      number_ = {};
      open_cue(start, end);
      return;
    }
    flush_number();
    if (is_number_line(line))
      number_ = line;
    else
      add_line(line);
  }

  // A block without a timing line continues the cue before it, if any,
  // unless it begins with a line of digits; else that cue is closed. (A
  // timing line in the block has closed it already, and nothing is stored
  // before one, so the cue can be closed as well here as at the start.)
  void end_block() {
    flush_number();
    if (!timing_seen_) {
      if (rules_.untimed_block_continues && cue_open_ && !is_number_line(first_line_))
        append_block_to_cue();
      else
        close_cue();
    }
    if (!rules_.untimed_block_continues) close_cue();
    in_block_ = false;
  }

  // A SubRip block without a timing line, after a cue: the cue's text went
  // on after a blank line. Its lines are read again from the block's start.
  // Out of line, as it is rare: end_block, which runs after every block,
  // then stays small enough to be inline.
  __attribute__((noinline)) void append_block_to_cue() {
    sub_line_reader again(block_start_, static_cast<size_t>(text_end_ - block_start_));
    std::string_view raw;
    while (again.next_cstr(raw)) {
      std::string_view line = sub_view_trim(raw);
      if (line.empty()) break;
      add_line(line);
    }
  }

  void flush_number() {
    if (!number_.empty()) add_line(number_);
    number_ = {};
  }

  // A cue's lines are held until it closes and then stored with it in one
  // call, so that a cue costs the store one step rather than one a line. A
  // cue of more lines than are held is stored when they are full, and its
  // later lines one by one.
  void add_line(std::string_view line) {
    if (!cue_stored_ && held_count_ < kHeldMax) {
      held_[held_count_++] = {line.data(), line.size()};
      return;
    }
    if (!cue_stored_) store_cue();
    sub_cue_add_line_n(cue_, line.data(), line.size());
  }

  void store_cue() {
    cue_ = sub_cue_add_with_lines(start_ms_, end_ms_, held_, held_count_);
    cue_stored_ = true;
    held_count_ = 0;
  }

  void open_cue(int start, int end) {
    close_cue();
    cue_open_ = true;
    start_ms_ = start;
    end_ms_ = end;
  }

  // A cue that got no line leaves nothing behind.
  void close_cue() {
    if (held_count_ > 0) store_cue();
    cue_open_ = false;
    cue_stored_ = false;
    cue_ = -1;
  }

  const char *text_;
  const char *text_end_;
  const sub_block_rules &rules_;
  bool in_block_ = false;
  bool timing_seen_ = false;
  const char *block_start_ = nullptr;
  std::string_view first_line_;  // of the block, trimmed
  // The cue being filled: its times, the lines it holds, and once stored
  // its index (-1 when it could not be stored).
  static constexpr int kHeldMax = 8;
  bool cue_open_ = false;
  int start_ms_ = 0;
  int end_ms_ = 0;
  sub_line held_[kHeldMax];
  int held_count_ = 0;
  bool cue_stored_ = false;
  int cue_ = -1;
  std::string_view number_;  // a digits-only line not yet known to be text
};

}  // namespace

void sub_read_timed_blocks(const char *text, size_t text_len, const sub_block_rules &rules) {
  timed_block_reader(text, text_len, rules).run();
}
