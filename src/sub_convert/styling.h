// The one model of inline styling that every writer translates from: a cue
// is a list of lines, each a list of runs of text in one style, plus the
// cue's placement. It is read from the markup each format leaves in its
// lines (HTML-like tags of SRT, SubViewer and SAMI, WebVTT tags and classes,
// ASS override blocks, the MicroDVD italic slash); the text it holds is plain:
// markup removed, character references decoded, \h a no-break space.
#pragma once

#include <cstdint>
#include <string_view>

#include "sub_convert/buffer.h"
#include "sub_convert/cue_view.h"

enum : uint8_t {
  CONV_ITALIC = 1,
  CONV_BOLD = 2,
  CONV_UNDERLINE = 4,
  CONV_STRIKE = 8,
};

struct conv_style {
  uint8_t flags;      // CONV_ITALIC | CONV_BOLD | ...
  bool has_color;     // false: the target's default colour
  uint32_t color;     // 0xRRGGBB
  uint32_t font_off;  // the font name, in the cue's text pool
  uint32_t font_len;  // 0: the target's default font
  float size;         // 0: the target's default size
};

struct conv_run {
  uint32_t line;  // index of the line the run belongs to
  uint32_t off;   // its text, in the cue's text pool
  uint32_t len;
  conv_style style;
};

// Where the cue stands, when its format says so.
struct conv_placement {
  int align;     // 0 unknown, else 1-9 as on a numeric keypad (2 bottom centre)
  bool has_pos;  // an explicit anchor point, in the source's own coordinates
  float x, y;
};

class conv_styled_cue {
 public:
  // Reads one cue of the view. False when memory ran out (the cue is then
  // incomplete). Blank lines (nothing but white space once the markup is
  // gone) are left out, and every line is trimmed of TAB, LF, CR and SPACE.
  bool read(const conv_cue_view &view, int cue);

  const conv_placement &placement() const { return placement_; }
  int line_count() const { return line_count_; }
  size_t run_count() const { return runs_.size(); }
  const conv_run &run(size_t i) const { return runs_[i]; }
  std::string_view text(const conv_run &r) const { return {pool_.data() + r.off, r.len}; }
  std::string_view font(const conv_style &s) const { return {pool_.data() + s.font_off, s.font_len}; }
  bool same_style(const conv_style &a, const conv_style &b) const;

  // The plain text of the cue, lines separated by sep.
  void append_plain(conv_buffer &out, std::string_view sep) const;

  // Used by the markup readers while a cue is read.
  void add_text(std::string_view text);
  void add_text_char(uint32_t codepoint);
  void end_line();
  conv_style style;  // the style in force for the next text
  conv_placement placement_{};
  // Reader state that lasts from one line of the cue to the next.
  struct saved_font {
    bool has_color;
    uint32_t color;
    uint32_t font_off, font_len;
    float size;
  };
  static constexpr int kFontDepth = 16;
  saved_font font_stack[kFontDepth];
  int font_depth = 0;
  bool in_ruby_text = false;  // WebVTT <rt>: the annotation is not kept
  bool drawing = false;       // ASS \p1: vector drawing commands, not text
  // Stores a font name and sets it as the current font.
  void set_font(std::string_view name);

 private:
  void trim_line();
  conv_buffer pool_;
  conv_array<conv_run> runs_;
  size_t line_first_run_ = 0;
  int line_count_ = 0;
};

// Whether the format's line reader would keep the whole line as text in the
// style in force: it holds no byte that may open the format's markup, nor a
// line feed (a break for the readers that split at them). Most lines of most
// files are such lines; they skip the reader.
bool conv_line_reads_as_text(int format, std::string_view line);
// Whether the model would hold the cue's lines exactly as they are stored:
// it has one to kMost lines, each reads as text and has no white space at
// its ends to trim, and the cue has no colour of its own. A writer may then
// copy the lines as they stand (handed out in stored, valid as long as the
// view), with the cue's default style and placement, and skip the model.
struct conv_stored_lines {
  static constexpr int kMost = 8;
  std::string_view lines[kMost];
  int count;
};
bool conv_cue_reads_as_stored(const conv_cue_view &view, int cue, conv_stored_lines &stored);

// The markup readers, one per family of formats (styling_html.cpp,
// styling_ass.cpp); each reads one line into the cue being built.
enum class conv_html_flavour {
  srt,   // known tags read, unknown ones kept as text, {\...} override blocks read
  sami,  // known tags read, unknown ones dropped (references already decoded)
  vtt,   // WebVTT: every tag is markup, classes give colours, references decoded
};
void conv_read_html_line(conv_styled_cue &cue, std::string_view line, conv_html_flavour flavour);
void conv_read_ass_line(conv_styled_cue &cue, std::string_view line);
// ASS markup at line[i]: an override block, a hard break \N or a hard space
// \h. In ASS any {...} is a block (unknown ones are comments) and \n breaks
// the line too; SRT made from ASS carries only blocks opening with "{\" and
// the hard escapes. Its size in bytes, 0 where there is none.
enum class conv_ass_markup { ass, in_srt };
size_t conv_ass_markup_size(std::string_view line, size_t i, conv_ass_markup where);
// Applies markup of that size to the cue; hidden text (an ASS drawing, a
// WebVTT ruby annotation) takes no hard space.
void conv_apply_ass_markup(conv_styled_cue &cue, std::string_view markup, bool hidden);
// Colour names of HTML and WebVTT ("yellow" 0xFFFF00); false when unknown.
bool conv_named_color(std::string_view name, uint32_t *rgb);
// The WebVTT class of a colour when the format defines one ("yellow").
const char *conv_vtt_color_class(uint32_t rgb);
