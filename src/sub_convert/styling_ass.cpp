// Reading ASS/SSA override blocks into the styling model.
//
//     {\an8\pos(320,40)}{\i1}Hello{\i0} {\c&H00FFFF&\fnArial\fs28}world\hagain
//
// Tags the model has no place for (blur, fades, karaoke, transforms, ...)
// are read past. SRT files often carry the same blocks ({\an8}), so the SRT
// reader uses this too.
#include <cstring>

#include "sub_convert/styling.h"
#include "sub_util/numbers.h"
#include "sub_util/strings.h"

namespace {

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Keeps a short tag from swallowing a longer one that begins with the same letters: "fs28" passes
// with "28" left over, while "fscx120" leaves "cx120" and is refused, as are "bord2" for b and
// "shad1" for s. An empty rest passes, since a bare tag has a meaning of its own.
bool next_is_number_or_end(std::string_view rest) {
  return rest.empty() || sub_is_digit(static_cast<unsigned char>(rest[0])) || rest[0] == '-' || rest[0] == '.' ||
         sub_is_blank(static_cast<unsigned char>(rest[0]));
}

// The view is not null-terminated, so the number is parsed from a local copy, cut at 31
// characters.
double number_of(std::string_view s) {
  char digits[32];
  s = sub_view_trim(s);
  size_t n = s.size() < sizeof digits - 1 ? s.size() : sizeof digits - 1;
  memcpy(digits, s.data(), n);
  digits[n] = '\0';
  return sub_atof_finite(digits);
}

// "&HBBGGRR&" (the alpha byte of "&HAABBGGRR&" ignored) to 0xRRGGBB.
bool ass_color(std::string_view v, uint32_t *rgb) {
  v = sub_view_trim(v);
  if (!v.empty() && v[0] == '&') v.remove_prefix(1);
  if (!v.empty() && (v[0] == 'H' || v[0] == 'h')) v.remove_prefix(1);
  while (!v.empty() && v.back() == '&') v.remove_suffix(1);
  // Eight hex digits are exactly 32 bits, so this limit also keeps bgr from overflowing below.
  // "&H00FFFF&" gives bgr 0x00FFFF; swapping the outer bytes makes 0xFFFF00, yellow.
  if (v.empty() || v.size() > 8) return false;
  uint32_t bgr = 0;
  for (char c : v) {
    int d = (c >= '0' && c <= '9')   ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                     : -1;
    if (d < 0) return false;
    bgr = bgr * 16 + static_cast<uint32_t>(d);
  }
  *rgb = (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
  return true;
}

void set_flag_from(conv_styled_cue &cue, uint8_t flag, std::string_view arg) {
  // A tag without a number turns the flag off, just as 0 does.
  bool on = !arg.empty() && number_of(arg) != 0;
  // Bold also takes a font weight: 1 and 700 turn it on, 400 turns it off.
  if (flag == CONV_BOLD && on) on = number_of(arg) == 1 || number_of(arg) >= 600;
  if (on)
    cue.style.flags |= flag;
  else
    cue.style.flags = static_cast<uint8_t>(cue.style.flags & ~flag);
}

// SSA's \a: 1-3 bottom, +4 top, +8 middle; as a keypad number.
int legacy_alignment(int a) {
  // 6 gives column 2 and, being 5 or more, 8 (top centre); 10 gives column 2 and then 5 (middle
  // centre). 0 and 4 fall outside columns 1 to 3 and return 0, which the caller takes as no
  // change.
  int column = (a - 1) % 4 + 1;
  if (column < 1 || column > 3) return 0;
  if (a >= 9) return column + 3;
  if (a >= 5) return column + 6;
  return column;
}

void read_pos(conv_styled_cue &cue, std::string_view arg) {
  if (arg.empty() || arg[0] != '(') return;
  size_t comma = arg.find(',');
  size_t close = arg.find(')');
  if (comma == std::string_view::npos) return;
  cue.placement_.has_pos = true;
  cue.placement_.x = static_cast<float>(number_of(arg.substr(1, comma - 1)));
  // Without a closing parenthesis the count is larger than what remains, and substr stops at the
  // end of the tag.
  cue.placement_.y = static_cast<float>(number_of(arg.substr(comma + 1, close - comma - 1)));
}

// The tag comes without its backslash and must not be empty, because the branches read tag[0]. A
// tag that matches no branch changes nothing.
void apply_override(conv_styled_cue &cue, std::string_view tag) {
  if (starts_with(tag, "fn")) {
    std::string_view name = sub_view_trim(tag.substr(2));
    if (name.empty())
      cue.style.font_len = 0;
    else
      cue.set_font(name);
  } else if (starts_with(tag, "fs") && next_is_number_or_end(tag.substr(2))) {
    double size = number_of(tag.substr(2));
    // Size 0 stands for no size set, so an out-of-range value drops an earlier size instead of
    // keeping it.
    cue.style.size = size > 0 && size < 1000 ? static_cast<float>(size) : 0;
  } else if (starts_with(tag, "an") && next_is_number_or_end(tag.substr(2))) {
    int a = static_cast<int>(number_of(tag.substr(2)));
    if (a >= 1 && a <= 9) cue.placement_.align = a;
  } else if (tag[0] == 'a' && tag.size() > 1 && sub_is_digit(static_cast<unsigned char>(tag[1]))) {
    int a = legacy_alignment(static_cast<int>(number_of(tag.substr(1))));
    if (a) cue.placement_.align = a;
  } else if (starts_with(tag, "pos")) {
    read_pos(cue, tag.substr(3));
  } else if (tag[0] == 'b' && next_is_number_or_end(tag.substr(1))) {
    set_flag_from(cue, CONV_BOLD, tag.substr(1));
  } else if (tag[0] == 'i' && next_is_number_or_end(tag.substr(1))) {
    set_flag_from(cue, CONV_ITALIC, tag.substr(1));
  } else if (tag[0] == 'u' && next_is_number_or_end(tag.substr(1))) {
    set_flag_from(cue, CONV_UNDERLINE, tag.substr(1));
  } else if (tag[0] == 's' && next_is_number_or_end(tag.substr(1))) {
    set_flag_from(cue, CONV_STRIKE, tag.substr(1));
  } else if ((tag[0] == 'c' && (tag.size() == 1 || tag[1] == '&' || tag[1] == 'H')) || starts_with(tag, "1c")) {
    std::string_view v = tag.substr(tag[0] == 'c' ? 1 : 2);
    uint32_t rgb;
    if (ass_color(v, &rgb)) {
      cue.style.has_color = true;
      cue.style.color = rgb;
    } else if (sub_view_trim(v).empty()) {
      cue.style.has_color = false;
    }
  } else if (tag[0] == 'p' && tag.size() > 1 && sub_is_digit(static_cast<unsigned char>(tag[1]))) {
    cue.drawing = number_of(tag.substr(1)) > 0;
  } else if (tag[0] == 'r') {
    // Resets flags, colour, font and size together; placement and drawing mode lie outside the
    // style and survive. A style name after the r is ignored.
    cue.style = conv_style{};
  }
}

}  // namespace

void conv_read_ass_overrides(conv_styled_cue &cue, std::string_view block) {
  // Anything before the first backslash is a remark in the block and is skipped.
  size_t i = block.find('\\');
  while (i != std::string_view::npos && i < block.size()) {
    size_t j = i + 1;
    int depth = 0;
    // A tag runs to the next backslash outside parentheses (\t(\i1) holds one).
    while (j < block.size() && (depth > 0 || block[j] != '\\')) {
      if (block[j] == '(') depth++;
      if (block[j] == ')' && depth > 0) depth--;
      j++;
    }
    std::string_view tag = sub_view_trim(block.substr(i + 1, j - i - 1));
    // A doubled or trailing backslash yields an empty tag, which must not reach apply_override.
    if (!tag.empty()) apply_override(cue, tag);
    i = j;
  }
}

// Returns the length of the markup at i, or 0 if the character there is plain text: "{\i1}Hi"
// gives 5 at index 0. A brace that is never closed stays text. In SRT, so do "{word}" and "\n".
size_t conv_ass_markup_size(std::string_view line, size_t i, conv_ass_markup where) {
  if (i + 1 >= line.size()) return 0;
  char c = line[i], n = line[i + 1];
  if (c == '{' && (where == conv_ass_markup::ass || n == '\\')) {
    size_t close = line.find('}', i + 1);
    return close == std::string_view::npos ? 0 : close + 1 - i;
  }
  if (c == '\\' && (n == 'N' || n == 'h' || (n == 'n' && where == conv_ass_markup::ass))) return 2;
  return 0;
}

// Expects exactly the piece measured by conv_ass_markup_size, so it has at least two characters
// and a block ends in its brace. Hiding suppresses only the hard space; overrides still apply, or
// a \p0 could never end a drawing.
void conv_apply_ass_markup(conv_styled_cue &cue, std::string_view markup, bool hidden) {
  if (markup[0] == '{')
    conv_read_ass_overrides(cue, markup.substr(1, markup.size() - 2));
  else if (markup[1] != 'h')
    cue.end_line();
  else if (!hidden)
    cue.add_text_char(0xA0);
}

void conv_read_ass_line(conv_styled_cue &cue, std::string_view line) {
  size_t text_from = 0;
  for (size_t i = 0; i < line.size();) {
    size_t n = line[i] == '{' || line[i] == '\\' ? conv_ass_markup_size(line, i, conv_ass_markup::ass) : 0;
    // text_from stays put here, so a brace or backslash that opens no markup goes out with the
    // surrounding text.
    if (!n) {
      i++;
      continue;
    }
    // Pending text is added before the markup is applied, so it keeps the style that was in force
    // when it was read. Text inside a drawing is dropped, being shape commands and not words.
    if (!cue.drawing) cue.add_text(line.substr(text_from, i - text_from));
    conv_apply_ass_markup(cue, line.substr(i, n), cue.drawing);
    i = text_from = i + n;
  }
  if (!cue.drawing) cue.add_text(line.substr(text_from));
}
