// MicroDVD (.sub): one cue per line, start and end given as frame numbers in
// braces (or square brackets), then the text with "|" between its lines.
//
//     {1}{1}23.976
//     {24}{48}Hello|World
//     {60}{120}{y:i}Styled {c:$0000FF}text
//
// Frames become milliseconds at 25 frames per second unless the first
// cue-shaped line announces another rate in its text. Brace groups of up to
// 32 bytes are style codes and are dropped.
#include "sub_parsers_text/microdvd.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sub.h"
#include "sub_parsers_text/cue_line_buffer.h"
#include "sub_util/format_desc.h"
#include "sub_util/lines.h"
#include "sub_util/numbers.h"
#include "sub_util/state.h"
#include "sub_util/strings.h"

namespace {

// Failure messages.
constexpr char kNoCues[] = "no MicroDVD cues";

constexpr float kDefaultFps = 25.0f;
// A style group, braces included, is at most this long.
constexpr size_t kMaxGroup = 32;

struct frame_span {
  int32_t start;
  int32_t end;
  std::string_view text;  // what follows the second closing bracket
};

// The digits at s[i], up to eight of them, read at once when eight bytes
// are there to look at: i moves past them and v is their value (v stays 0
// and i where it is otherwise, for the byte loop).
void read_eight_digits(std::string_view s, size_t &i, int64_t &v) {
  if (s.size() - i < 8) return;
  uint64_t value;
  i += sub_read_eight_digits(s.data() + i, &value);
  v = static_cast<int64_t>(value);
}

// "{123}" or "[-45]" at s[i]: the frame, i moved past it. A frame number
// beyond the int range saturates at 2147483647 (with its sign).
bool read_frame(std::string_view s, size_t &i, int32_t &frame) {
  if (i >= s.size() || (s[i] != '{' && s[i] != '[')) return false;
  char close = s[i] == '{' ? '}' : ']';
  bool negative = ++i < s.size() && s[i] == '-';
  if (negative) i++;
  size_t first_digit = i;
  // Eight digits stay below the int range, so the loop saturates from
  // where they end as it would have from the first digit.
  int64_t v = 0;
  read_eight_digits(s, i, v);
  for (; i < s.size() && sub_is_digit(static_cast<unsigned char>(s[i])); i++) {
    v = v * 10 + (s[i] - '0');
    if (v > INT32_MAX) v = INT32_MAX;
  }
  if (i == first_digit || i >= s.size() || s[i] != close) return false;
  i++;
  frame = static_cast<int32_t>(negative ? -v : v);
  return true;
}

// The usual cue head, "{12}{345}" with frames of one to eight digits, read
// eight bytes at a time where the line has room to look at them. False
// (nothing read) for any other head, which the byte loops then read.
bool read_plain_frames(std::string_view line, frame_span &span) {
  constexpr size_t kRoom = 20;  // "{", eight digits, "}{", eight digits, "}"
  if (line.size() < kRoom || line[0] != '{') return false;
  uint64_t start, end;
  size_t start_digits = sub_read_eight_digits(line.data() + 1, &start);
  if (start_digits == 0 || line[1 + start_digits] != '}' || line[2 + start_digits] != '{') return false;
  size_t at = 3 + start_digits;
  size_t end_digits = sub_read_eight_digits(line.data() + at, &end);
  if (end_digits == 0 || line[at + end_digits] != '}') return false;
  span.start = static_cast<int32_t>(start);
  span.end = static_cast<int32_t>(end);
  span.text = line.substr(at + end_digits + 1);
  return true;
}

bool read_frame_span(std::string_view line, frame_span &span) {
  if (read_plain_frames(line, span)) return true;
  size_t i = 0;
  if (!read_frame(line, i, span.start) || !read_frame(line, i, span.end)) return false;
  span.text = line.substr(i);
  return true;
}

// The rate a first cue line announces ("{1}{1}23.976"): a number above 1 and
// below 120 followed by nothing, a space or "{". 0 when the line is a cue.
// -1 when memory ran out.
float announced_fps(std::string_view text) {
  char *copy = sub_strndup(text.data(), text.size());
  if (!copy) return -1.0f;
  char *end;
  float fps = sub_strtof(copy, &end);
  bool is_rate = end != copy && fps > 1.0f && fps < 120.0f && (*end == '\0' || *end == ' ' || *end == '{');
  free(copy);
  return is_rate ? fps : 0.0f;
}

// Single precision throughout, as the format's tools compute it: frame 967 at
// 23.976 fps is 40332 ms (a double quotient would truncate to 40331). Times
// beyond the int range saturate.
int32_t frame_ms(int32_t frame, float fps) {
  float ms = static_cast<float>(frame) * 1000.0f / fps;
  return sub_trunc_i32(static_cast<double>(ms));
}

// Where the style group opening at text[open] ends ("}"), or npos.
size_t group_end(std::string_view text, size_t open) {
  size_t close = text.substr(open + 1, kMaxGroup - 1).find('}');
  return close == std::string_view::npos ? close : open + 1 + close;
}

// A cue being read: its times, then its lines. The lines that stand alone
// in the text are held until its text is read, so that the cue is stored
// with them in one step; a line gathered in the buffer, which does not last,
// or one beyond those held, has the cue stored at once and follows it.
class cue_being_read {
 public:
  cue_being_read(int32_t start_ms, int32_t end_ms) : start_ms_(start_ms), end_ms_(end_ms) {}
  // n > 0 bytes of the text, which stay where they stand.
  void add_view(const char *p, size_t n) {
    if (index_ == kNotStored && count_ < kHeldMax) {
      held_[count_++] = {p, n};
      return;
    }
    add_now(p, n);
  }
  // A line that may not last where it stands (the buffer's), or one beyond
  // those held: the cue is stored first, with what it holds, then the line.
  void add_now(const char *p, size_t n) {
    store();
    sub_cue_add_line_n(index_, p, n);
  }
  // The cue with the lines held, unless it is stored already.
  void store() {
    if (index_ != kNotStored) return;
    index_ = count_ ? sub_cue_add_with_lines(start_ms_, end_ms_, held_, count_) : sub_cue_add(start_ms_, end_ms_);
  }

 private:
  static constexpr int kNotStored = -2;  // sub_cue_add's failure is -1
  static constexpr int kHeldMax = 8;
  int32_t start_ms_;
  int32_t end_ms_;
  int index_ = kNotStored;
  int count_ = 0;
  sub_line held_[kHeldMax];
};

// Appends the text's lines to the cue: "|" separates them, style groups are
// dropped, empty lines are not appended. A line is cut at 65535 bytes and the
// rest of the text dropped. The parse's text may be read up to readable_end,
// past the end of this one. False when memory ran out; otherwise the buffer
// is left empty, as it was found.
bool add_text_lines(cue_being_read &cue, std::string_view text, const char *readable_end, sub_cue_line_buffer &line) {
  // Every "|" and "{" of the text is found in one pass, 64 bytes at a time;
  // the ones inside a group or a run already taken are passed over.
  auto marks_at = [&](size_t block) {
    const char *at = text.data() + block;
    return sub_byte_mask_either_within(at, std::min<size_t>(64, text.size() - block),
                                       static_cast<size_t>(readable_end - at), '|', '{');
  };
  uint64_t first_marks = marks_at(0);
  if (first_marks == 0 && text.size() <= 64) {  // one short plain line, the usual text
    if (!text.empty()) cue.add_view(text.data(), text.size());
    return true;
  }
  auto flush = [&] {
    if (line.size()) cue.add_now(line.view().data(), line.size());
    line.clear();
  };
  // A piece that makes a line alone (nothing gathered before it, no cut)
  // is stored as it stands, without the buffer.
  auto alone = [&](size_t begin, size_t end) { return line.size() == 0 && end - begin < SUB_CUE_LINE_MAX; };
  size_t run = 0;
  for (size_t block = 0; block < text.size(); block += 64) {
    uint64_t marks = block == 0 ? first_marks : marks_at(block);
    for (; marks != 0; marks &= marks - 1) {
      size_t i = block + static_cast<size_t>(__builtin_ctzll(marks));
      if (i < run) continue;
      if (text[i] == '|' && alone(run, i)) {
        if (i > run) cue.add_view(text.data() + run, i - run);
        run = i + 1;
        continue;
      }
      size_t close = text[i] == '{' ? group_end(text, i) : 0;
      if (close == std::string_view::npos) continue;
      if (!line.append(text.substr(run, i - run))) return false;
      if (line.full()) {
        flush();
        return true;
      }
      if (text[i] == '|') {
        flush();
        run = i + 1;
      } else {
        run = close + 1;
      }
    }
  }
  if (alone(run, text.size())) {
    if (run < text.size()) cue.add_view(text.data() + run, text.size() - run);
    return true;
  }
  if (!line.append(text.substr(run))) return false;
  flush();
  return true;
}

}  // namespace

int sub_parse_microdvd(const char *text, size_t text_len) {
  // Lines are read forward, a cue's text one mark after the other, and every
  // cue counts: once a line is stored the parse succeeds (no SubViewer retry
  // reads the text after it).
  sub_views_end_as_stored nul_as_stored;
  sub_line_reader reader(text, text_len);
  sub_cue_line_buffer line_buf;
  std::string_view line;
  float fps = kDefaultFps;
  bool cue_line_seen = false;
  while (reader.next_cstr(line)) {
    line = sub_view_trim(line);
    frame_span span;
    if (line.empty() || !read_frame_span(line, span)) continue;
    if (!cue_line_seen) {
      cue_line_seen = true;
      float rate = announced_fps(span.text);
      if (rate < 0.0f) return SUB_ERR_NOMEM;
      if (rate > 0.0f) {
        fps = rate;
        continue;
      }
    }
    cue_being_read cue(frame_ms(span.start, fps), frame_ms(span.end, fps));
    if (!add_text_lines(cue, span.text, text + text_len, line_buf)) return SUB_ERR_NOMEM;
    cue.store();
  }
  return sub_parser_done(sub_cur().cue_count > 0, kNoCues);
}

extern const sub_format_desc sub_format_microdvd = {
    .name = "microdvd", .parse = sub_parse_microdvd, .messages = {kNoCues}, .extensions = {".sub"}};
