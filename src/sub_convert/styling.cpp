// The styling model: building a cue's runs and lines, and choosing the
// markup reader by the format the cue was read from.
#include "sub_convert/styling.h"

#include "sub.h"
#include "sub_util/strings.h"

namespace {

// True for an empty string as well.
bool is_blank_text(std::string_view s) {
  for (char c : s)
    if (!sub_is_blank(static_cast<unsigned char>(c))) return false;
  return true;
}

// TTML lines hold the paragraph's text with the markup already gone; XML
// white space (line breaks of the source included) collapses to one space.
void read_collapsed_line(conv_styled_cue &cue, std::string_view line) {
  // Alternates words and single spaces: "a", line feed, two spaces, "b" is added as "a", " ", "b".
  // White space at the start yields an empty word, which add_text ignores, and a space that
  // trim_line later removes.
  size_t i = 0;
  while (i < line.size()) {
    size_t j = i;
    while (j < line.size() && !sub_is_blank(static_cast<unsigned char>(line[j]))) j++;
    cue.add_text(line.substr(i, j - i));
    if (j == line.size()) break;
    cue.add_text(" ");
    while (j < line.size() && sub_is_blank(static_cast<unsigned char>(line[j]))) j++;
    i = j;
  }
}

// Enhanced LRC marks words with <mm:ss.xx> time tags; they are not text.
void read_lrc_line(conv_styled_cue &cue, std::string_view line) {
  // text_from is the start of the text not yet added. In "<00:12.50>Hel<00:13.00>lo" the second
  // tag adds "Hel", and "lo" is left for the call after the loop.
  size_t i = 0, text_from = 0;
  while (i < line.size()) {
    if (line[i] == '<' && i + 1 < line.size() && sub_is_digit(static_cast<unsigned char>(line[i + 1]))) {
      size_t j = i + 1;
      while (j < line.size() && (sub_is_digit(static_cast<unsigned char>(line[j])) || line[j] == ':' || line[j] == '.'))
        j++;
      // Only a run of digits, colons and dots closed by ">" is a tag. In "I <3 you" the scan stops
      // at the space, so the "<" stays in the text.
      if (j < line.size() && line[j] == '>') {
        cue.add_text(line.substr(text_from, i - text_from));
        i = text_from = j + 1;
        continue;
      }
    }
    i++;
  }
  cue.add_text(line.substr(text_from));
}

// MicroDVD's braces are gone with the parser; a slash opening a line still
// marks it italic, and files made from SRT carry its tags.
void read_microdvd_line(conv_styled_cue &cue, std::string_view line) {
  uint8_t flags = cue.style.flags;
  bool slash = !line.empty() && line[0] == '/';
  if (slash) {
    cue.style.flags |= CONV_ITALIC;
    line.remove_prefix(1);
  }
  conv_read_html_line(cue, line, conv_html_flavour::srt);
  // Only the italic bit goes back to what it was before the line. Other flags that a tag in the
  // line changed stay in force for the next one.
  if (slash) cue.style.flags = static_cast<uint8_t>(cue.style.flags & ~CONV_ITALIC) | (flags & CONV_ITALIC);
}

// Lines of the HTML-like formats may carry line feeds of their own (a
// SubViewer cue spread over several source lines): each is a line break.
template <typename Reader>
void read_split_at_line_feeds(conv_styled_cue &cue, std::string_view line, Reader read) {
  // Ends each piece but the last, which the caller ends. A line without a line feed is read once,
  // whole; one that ends in a line feed gives a last empty piece, which end_line discards as
  // blank.
  size_t from = 0;
  for (;;) {
    size_t lf = line.find('\n', from);
    read(cue, line.substr(from, lf == std::string_view::npos ? std::string_view::npos : lf - from));
    if (lf == std::string_view::npos) return;
    cue.end_line();
    from = lf + 1;
  }
}

// True when no byte of the line is one of the wanted ones.
template <typename... Wanted>
bool has_none_of(std::string_view line, Wanted... wanted) {
  return !sub_has_any_of(line.data(), line.size(), wanted...);
}

void read_line(conv_styled_cue &cue, int format, std::string_view line) {
  // Shortcut past the markup reader. Ruby text and drawings can stay open from an earlier line,
  // and then even a line without markup bytes must go to the reader, or hidden content would show
  // up as text.
  if (!cue.in_ruby_text && !cue.drawing && conv_line_reads_as_text(format, line)) {
    cue.add_text(line);
    return;
  }
  switch (format) {
    case SUB_FORMAT_SRT:
    case SUB_FORMAT_SUBVIEWER:
      read_split_at_line_feeds(
          cue, line, [](conv_styled_cue &c, std::string_view l) { conv_read_html_line(c, l, conv_html_flavour::srt); });
      break;
    case SUB_FORMAT_SAMI:
      read_split_at_line_feeds(cue, line, [](conv_styled_cue &c, std::string_view l) {
        conv_read_html_line(c, l, conv_html_flavour::sami);
      });
      break;
    case SUB_FORMAT_VTT:
      read_split_at_line_feeds(
          cue, line, [](conv_styled_cue &c, std::string_view l) { conv_read_html_line(c, l, conv_html_flavour::vtt); });
      break;
    // ASS lines are passed on whole, in step with conv_line_reads_as_text, which does not look for
    // line feeds in this format.
    case SUB_FORMAT_ASS: conv_read_ass_line(cue, line); break;
    case SUB_FORMAT_MICRODVD: read_split_at_line_feeds(cue, line, read_microdvd_line); break;
    case SUB_FORMAT_TTML: read_collapsed_line(cue, line); break;
    case SUB_FORMAT_LRC: read_split_at_line_feeds(cue, line, read_lrc_line); break;
    default: read_split_at_line_feeds(cue, line, [](conv_styled_cue &c, std::string_view l) { c.add_text(l); }); break;
  }
}

}  // namespace

bool conv_line_reads_as_text(int format, std::string_view line) {
  // The bytes listed must cover everything the format's reader treats specially, or markup would
  // come out as text. Answering false for a plain line costs only time. When a reader learns new
  // syntax, its opening byte has to be added here.
  switch (format) {
    case SUB_FORMAT_SRT:
    case SUB_FORMAT_SUBVIEWER: return has_none_of(line, '<', '{', '\\', '\n');
    // The slash counts only as the first byte. One after a line feed needs no test of its own,
    // since the line feed already rules the line out.
    case SUB_FORMAT_MICRODVD: return (line.empty() || line[0] != '/') && has_none_of(line, '<', '{', '\\', '\n');
    case SUB_FORMAT_SAMI:
    case SUB_FORMAT_LRC: return has_none_of(line, '<', '\n');
    case SUB_FORMAT_VTT: return has_none_of(line, '<', '&', '\n');
    case SUB_FORMAT_ASS: return has_none_of(line, '{', '\\');
    case SUB_FORMAT_TTML: return false;  // its white space collapses
    default: return has_none_of(line, '\n');
  }
}

bool conv_cue_reads_as_stored(const conv_cue_view &view, int cue, conv_stored_lines &stored) {
  int lines = view.line_count(cue);
  if (lines == 0 || lines > conv_stored_lines::kMost) return false;
  conv_danmaku d = view.danmaku(cue);
  // The same test as in conv_styled_cue::read: white counts as no colour, and the bits above
  // 0xFFFFFF are ignored. If the two differed, a coloured comment could take the shortcut and lose
  // its colour.
  if (d.is_danmaku && (d.color & 0xFFFFFF) != 0xFFFFFF) return false;
  int format = view.source_format();
  for (int k = 0; k < lines; k++) {
    // The empty test comes first because front() and back() need at least one byte. On a false
    // return some lines may already be filled in while count is not set, so stored is usable only
    // after true.
    std::string_view line = view.line(cue, k);
    if (line.empty() || sub_is_blank(static_cast<unsigned char>(line.front())) ||
        sub_is_blank(static_cast<unsigned char>(line.back())) || !conv_line_reads_as_text(format, line))
      return false;
    stored.lines[k] = line;
  }
  stored.count = lines;
  return true;
}

// Resets all reading state first, so one object can serve cue after cue, as the danmaku layout
// does. The style is not reset between lines: a tag left open on one line carries on into the
// next.
bool conv_styled_cue::read(const conv_cue_view &view, int cue) {
  pool_.clear();
  runs_.clear();
  line_first_run_ = 0;
  line_count_ = 0;
  style = conv_style{};
  placement_ = conv_placement{};
  font_depth = 0;
  in_ruby_text = false;
  drawing = false;
  conv_danmaku d = view.danmaku(cue);
  if (d.is_danmaku && (d.color & 0xFFFFFF) != 0xFFFFFF) {
    style.has_color = true;
    style.color = d.color & 0xFFFFFF;
  }
  int format = view.source_format();
  int lines = view.line_count(cue);
  for (int k = 0; k < lines; k++) {
    read_line(*this, format, view.line(cue, k));
    end_line();
  }
  // Appends and pushes along the way are not checked one by one; a failure in either container is
  // picked up here.
  return pool_.ok() && runs_.ok();
}

void conv_styled_cue::add_text(std::string_view text) {
  if (text.empty()) return;
  uint32_t line = static_cast<uint32_t>(line_count_);
  // The last run grows only if it belongs to the current line, has the same style and ends where
  // the pool ends. set_font also writes to the pool: after a run of 3 bytes at 0 and the font name
  // "Arial", the pool ends at 8, so the next text needs a run of its own even if the style
  // compares equal.
  if (runs_.size() > line_first_run_ && same_style(runs_.back().style, style) &&
      runs_.back().off + runs_.back().len == pool_.size()) {
    pool_.append(text);
    runs_.back().len += static_cast<uint32_t>(text.size());
    return;
  }
  // The offset has to be taken before the text is appended.
  conv_run r{line, static_cast<uint32_t>(pool_.size()), static_cast<uint32_t>(text.size()), style};
  pool_.append(text);
  runs_.push(r);
}

void conv_styled_cue::add_text_char(uint32_t cp) {
  // Encodes the code point as UTF-8 and adds it like any other text: 0x20AC becomes the three
  // bytes E2 82 AC.
  char utf8[4];
  size_t n;
  if (cp < 0x80) {
    utf8[0] = static_cast<char>(cp);
    n = 1;
  } else if (cp < 0x800) {
    utf8[0] = static_cast<char>(0xC0 | (cp >> 6));
    utf8[1] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 2;
  } else if (cp < 0x10000) {
    utf8[0] = static_cast<char>(0xE0 | (cp >> 12));
    utf8[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    utf8[2] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 3;
  } else {
    utf8[0] = static_cast<char>(0xF0 | (cp >> 18));
    utf8[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    utf8[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    utf8[3] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 4;
  }
  add_text({utf8, n});
}

void conv_styled_cue::set_font(std::string_view name) {
  // The name is kept as an offset, not a pointer, because the pool may move as it grows. An empty
  // name gives length 0, the target's default font.
  style.font_off = static_cast<uint32_t>(pool_.size());
  style.font_len = static_cast<uint32_t>(name.size());
  pool_.append(name);
}

// Fonts are compared by name, since the same name may be stored at several offsets. Colours count
// only when both styles have one.
bool conv_styled_cue::same_style(const conv_style &a, const conv_style &b) const {
  return a.flags == b.flags && a.has_color == b.has_color && (!a.has_color || a.color == b.color) && a.size == b.size &&
         font(a) == font(b);
}

// Drops white space at both ends of the line being finished, and the runs
// that hold nothing else.
void conv_styled_cue::trim_line() {
  // Trimming only moves the bounds of runs; the pool keeps its bytes. A run that becomes empty is
  // erased and the next one is tried, so white space spread over differently styled runs goes too.
  // The reference is taken anew on each pass because erasing shifts the runs.
  while (runs_.size() > line_first_run_) {
    conv_run &first = runs_[line_first_run_];
    while (first.len > 0 && sub_is_blank(static_cast<unsigned char>(pool_.data()[first.off]))) {
      first.off++;
      first.len--;
    }
    if (first.len > 0) break;
    runs_.erase(line_first_run_);
  }
  while (runs_.size() > line_first_run_) {
    conv_run &last = runs_.back();
    while (last.len > 0 && sub_is_blank(static_cast<unsigned char>(pool_.data()[last.off + last.len - 1]))) last.len--;
    if (last.len > 0) break;
    runs_.pop_back();
  }
}

void conv_styled_cue::end_line() {
  trim_line();
  bool blank = true;
  for (size_t i = line_first_run_; i < runs_.size() && blank; i++) blank = is_blank_text(text(runs_[i]));
  if (blank) {
    while (runs_.size() > line_first_run_) runs_.pop_back();
    return;
  }
  // Closes the line: later text cannot join its runs, and trimming no longer reaches them.
  line_first_run_ = runs_.size();
  line_count_++;
}

void conv_styled_cue::append_plain(conv_buffer &out, std::string_view sep) const {
  // The first line kept has index 0, so no separator comes before it, and none follows the last:
  // lines "a" and "b" with " " give "a b".
  uint32_t line = 0;
  for (const conv_run &r : runs_) {
    if (r.line != line) {
      out.append(sep);
      line = r.line;
    }
    out.append(text(r));
  }
}
