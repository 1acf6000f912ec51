// Reading the HTML-like markup of SRT, SubViewer, SAMI and WebVTT lines into
// the styling model.
//
//     <i>Hello</i> <font color="#ffff00" face="Arial">world</font>
//     <c.yellow>WebVTT</c> <v Joe>voice &amp; more</v>
//
// SRT and SubViewer know no character references and no other tags, so an
// unknown tag such as "<sigh>" stays text there (the ASS hard break \N and
// hard space \h are read, as players do); SAMI and WebVTT lines are
// markup, so unknown tags are dropped.
#include <array>
#include <cstring>

#include "sub_charset/decoders.h"
#include "sub_convert/styling.h"
#include "sub_util/numbers.h"
#include "sub_util/strings.h"

namespace {

struct named_color {
  const char *name;
  uint32_t rgb;
};

// The colour names of HTML 4 and the WebVTT colour classes (lime is the
// WebVTT and HTML name of pure green), with a few common extras.
constexpr named_color kColors[] = {
    {"white", 0xFFFFFF},   {"black", 0x000000}, {"red", 0xFF0000},     {"lime", 0x00FF00},   {"blue", 0x0000FF},
    {"yellow", 0xFFFF00},  {"cyan", 0x00FFFF},  {"magenta", 0xFF00FF}, {"green", 0x008000},  {"aqua", 0x00FFFF},
    {"fuchsia", 0xFF00FF}, {"gray", 0x808080},  {"grey", 0x808080},    {"silver", 0xC0C0C0}, {"maroon", 0x800000},
    {"olive", 0x808000},   {"navy", 0x000080},  {"purple", 0x800080},  {"teal", 0x008080},   {"orange", 0xFFA500},
};

// The eight colour classes every WebVTT renderer defines.
constexpr named_color kVttClasses[] = {
    {"white", 0xFFFFFF},  {"lime", 0x00FF00},    {"cyan", 0x00FFFF}, {"red", 0xFF0000},
    {"yellow", 0xFFFF00}, {"magenta", 0xFF00FF}, {"blue", 0x0000FF}, {"black", 0x000000},
};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool read_hex(std::string_view s, uint32_t *v) {
  if (s.empty() || s.size() > 8) return false;
  uint32_t r = 0;
  for (char c : s) {
    int d = hex_value(c);
    if (d < 0) return false;
    r = r * 16 + static_cast<uint32_t>(d);
  }
  *v = r;
  return true;
}

// "#rrggbb", "#rgb", a bare "rrggbb" or a colour name.
bool parse_color(std::string_view s, uint32_t *rgb) {
  s = sub_view_trim(s);
  if (!s.empty() && s[0] == '#') s.remove_prefix(1);
  uint32_t v;
  if (s.size() == 6 && read_hex(s, &v)) {
    *rgb = v;
    return true;
  }
  if (s.size() == 3 && read_hex(s, &v)) {
    uint32_t r = (v >> 8) & 0xF, g = (v >> 4) & 0xF, b = v & 0xF;
    *rgb = (r * 0x11) << 16 | (g * 0x11) << 8 | b * 0x11;
    return true;
  }
  return conv_named_color(s, rgb);
}

// The value of attribute name in a tag's attribute text, quoted or bare.
bool tag_attr(std::string_view attrs, std::string_view name, std::string_view *value) {
  size_t i = 0;
  while (i < attrs.size()) {
    while (i < attrs.size() && (sub_is_blank(static_cast<unsigned char>(attrs[i])) || attrs[i] == '/')) i++;
    size_t key_from = i;
    while (i < attrs.size() && attrs[i] != '=' && !sub_is_blank(static_cast<unsigned char>(attrs[i]))) i++;
    std::string_view key = attrs.substr(key_from, i - key_from);
    while (i < attrs.size() && sub_is_blank(static_cast<unsigned char>(attrs[i]))) i++;
    std::string_view v;
    if (i < attrs.size() && attrs[i] == '=') {
      i++;
      while (i < attrs.size() && sub_is_blank(static_cast<unsigned char>(attrs[i]))) i++;
      if (i < attrs.size() && (attrs[i] == '"' || attrs[i] == '\'')) {
        char quote = attrs[i++];
        size_t end = attrs.find(quote, i);
        if (end == std::string_view::npos) end = attrs.size();
        v = attrs.substr(i, end - i);
        i = end + 1;
      } else {
        size_t from = i;
        while (i < attrs.size() && !sub_is_blank(static_cast<unsigned char>(attrs[i]))) i++;
        v = attrs.substr(from, i - from);
      }
    }
    if (!key.empty() && sub_view_ieq(key, name)) {
      *value = v;
      return true;
    }
    if (key.empty() && i < attrs.size()) i++;
  }
  return false;
}

void push_font(conv_styled_cue &cue) {
  if (cue.font_depth == conv_styled_cue::kFontDepth) return;
  const conv_style &s = cue.style;
  cue.font_stack[cue.font_depth++] = {s.has_color, s.color, s.font_off, s.font_len, s.size};
}

void pop_font(conv_styled_cue &cue) {
  if (cue.font_depth == 0) return;
  const conv_styled_cue::saved_font &f = cue.font_stack[--cue.font_depth];
  cue.style.has_color = f.has_color;
  cue.style.color = f.color;
  cue.style.font_off = f.font_off;
  cue.style.font_len = f.font_len;
  cue.style.size = f.size;
}

void open_font(conv_styled_cue &cue, std::string_view attrs) {
  push_font(cue);
  std::string_view v;
  uint32_t rgb;
  if (tag_attr(attrs, "color", &v) && parse_color(v, &rgb)) {
    cue.style.has_color = true;
    cue.style.color = rgb;
  }
  if (tag_attr(attrs, "face", &v) && !sub_view_trim(v).empty()) cue.set_font(sub_view_trim(v));
  if (tag_attr(attrs, "size", &v)) {
    char digits[16];
    size_t n = v.size() < sizeof digits - 1 ? v.size() : sizeof digits - 1;
    memcpy(digits, v.data(), n);
    digits[n] = '\0';
    float size = static_cast<float>(sub_atof_finite(digits));
    if (size > 0 && size < 1000) cue.style.size = size;
  }
}

// WebVTT class span <c.yellow.bg_blue>: a colour class sets the colour.
void open_class_span(conv_styled_cue &cue, std::string_view classes) {
  push_font(cue);
  while (!classes.empty()) {
    size_t dot = classes.find('.');
    std::string_view cls = classes.substr(0, dot);
    uint32_t rgb;
    for (const named_color &c : kVttClasses)
      if (cls == c.name) {
        cue.style.has_color = true;
        cue.style.color = c.rgb;
      }
    // Our own writer's classes for other colours: "c" and six hex digits,
    // defined in the file's STYLE block.
    if (cls.size() == 7 && cls[0] == 'c' && read_hex(cls.substr(1), &rgb)) {
      cue.style.has_color = true;
      cue.style.color = rgb;
    }
    if (dot == std::string_view::npos) break;
    classes.remove_prefix(dot + 1);
  }
}

bool set_flag(conv_styled_cue &cue, std::string_view name, bool closing) {
  uint8_t flag = 0;
  if (name == "i" || name == "em") flag = CONV_ITALIC;
  if (name == "b" || name == "strong") flag = CONV_BOLD;
  if (name == "u") flag = CONV_UNDERLINE;
  if (name == "s" || name == "strike" || name == "del") flag = CONV_STRIKE;
  if (!flag) return false;
  if (closing)
    cue.style.flags = static_cast<uint8_t>(cue.style.flags & ~flag);
  else
    cue.style.flags |= flag;
  return true;
}

// Applies the tag <body> (the text between the angle brackets); false when
// the tag is not one the model knows.
bool apply_tag(conv_styled_cue &cue, std::string_view body, conv_html_flavour flavour) {
  bool closing = !body.empty() && body[0] == '/';
  if (closing) body.remove_prefix(1);
  size_t n = 0;
  while (n < body.size() && (sub_is_digit(static_cast<unsigned char>(body[n])) ||
                             (sub_ascii_lower(static_cast<unsigned char>(body[n])) >= 'a' &&
                              sub_ascii_lower(static_cast<unsigned char>(body[n])) <= 'z')))
    n++;
  char name[16];
  // Unknown shapes (a WebVTT timestamp <00:01.000>, "<3") are not tags the
  // model knows; the caller decides whether they stay text.
  if (n == 0 || n >= sizeof name || sub_is_digit(static_cast<unsigned char>(body[0]))) return false;
  for (size_t i = 0; i < n; i++) name[i] = static_cast<char>(sub_ascii_lower(static_cast<unsigned char>(body[i])));
  std::string_view tag(name, n);
  std::string_view rest = body.substr(n);
  if (!rest.empty() && rest[0] != '.' && rest[0] != '/' && !sub_is_blank(static_cast<unsigned char>(rest[0])))
    return false;
  if (set_flag(cue, tag, closing)) return true;
  if (tag == "font") {
    if (closing)
      pop_font(cue);
    else
      open_font(cue, rest);
    return true;
  }
  if (tag == "c" && flavour == conv_html_flavour::vtt) {
    if (closing)
      pop_font(cue);
    else
      open_class_span(cue, rest.empty() || rest[0] != '.' ? std::string_view() : rest.substr(1, rest.find(' ') - 1));
    return true;
  }
  if (tag == "rt") {
    cue.in_ruby_text = !closing;
    return true;
  }
  if (tag == "br") {
    cue.end_line();
    return true;
  }
  return tag == "v" || tag == "lang" || tag == "ruby" || tag == "span" || tag == "p";
}

struct named_ref {
  const char *name;
  uint32_t codepoint;
};
constexpr named_ref kVttRefs[] = {
    {"amp", '&'},   {"lt", '<'},    {"gt", '>'},     {"quot", '"'},
    {"apos", '\''}, {"nbsp", 0xA0}, {"lrm", 0x200E}, {"rlm", 0x200F},
};

// A WebVTT character reference at line[i] ('&'); its length, or 0.
size_t read_reference(std::string_view line, size_t i, uint32_t *cp) {
  size_t semi = line.find(';', i);
  if (semi == std::string_view::npos || semi - i > 10) return 0;
  std::string_view name = line.substr(i + 1, semi - i - 1);
  if (!name.empty() && name[0] == '#') {
    bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
    std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return 0;
    uint32_t v = 0;
    for (char c : digits) {
      int d = hex ? hex_value(c) : (sub_is_digit(static_cast<unsigned char>(c)) ? c - '0' : -1);
      if (d < 0) return 0;
      v = v * (hex ? 16 : 10) + static_cast<uint32_t>(d);
    }
    if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) v = 0xFFFD;
    *cp = v;
    return semi - i + 1;
  }
  for (const named_ref &r : kVttRefs)
    if (name == r.name) {
      *cp = r.codepoint;
      return semi - i + 1;
    }
  return 0;
}

}  // namespace

bool conv_named_color(std::string_view name, uint32_t *rgb) {
  for (const named_color &c : kColors)
    if (sub_view_ieq(name, c.name)) {
      *rgb = c.rgb;
      return true;
    }
  return false;
}

const char *conv_vtt_color_class(uint32_t rgb) {
  for (const named_color &c : kVttClasses)
    if (c.rgb == rgb) return c.name;
  return nullptr;
}

namespace {

// The bytes that may open markup, by flavour: tags everywhere, ASS blocks and
// escapes in SRT, character references in WebVTT.
constexpr auto markup_starts(conv_html_flavour flavour) {
  std::array<bool, 256> starts{};
  starts['<'] = true;
  if (flavour == conv_html_flavour::srt) starts['{'] = starts['\\'] = true;
  if (flavour == conv_html_flavour::vtt) starts['&'] = true;
  return starts;
}
constexpr std::array<bool, 256> kMarkupStartTables[] = {markup_starts(conv_html_flavour::srt),
                                                        markup_starts(conv_html_flavour::sami),
                                                        markup_starts(conv_html_flavour::vtt)};
constexpr const bool *kMarkupStarts[] = {kMarkupStartTables[0].data(), kMarkupStartTables[1].data(),
                                         kMarkupStartTables[2].data()};

// Where the text from i on may first open markup: eight bytes at a time
// while none of them is '<' or, by flavour, '{', '\\' or '&'.
size_t plain_text_end(std::string_view line, size_t i, conv_html_flavour flavour) {
  const bool srt = flavour == conv_html_flavour::srt, vtt = flavour == conv_html_flavour::vtt;
  for (; i + 8 <= line.size(); i += 8) {
    uint64_t block;
    memcpy(&block, line.data() + i, 8);
    if (sub_block_has_byte(block, '<') ||
        (srt && (sub_block_has_byte(block, '{') || sub_block_has_byte(block, '\\'))) ||
        (vtt && sub_block_has_byte(block, '&')))
      break;
  }
  const bool *markup = kMarkupStarts[static_cast<int>(flavour)];
  while (i < line.size() && !markup[static_cast<unsigned char>(line[i])]) i++;
  return i;
}

}  // namespace

void conv_read_html_line(conv_styled_cue &cue, std::string_view line, conv_html_flavour flavour) {
  size_t text_from = 0, i = 0;
  auto flush = [&](size_t upto) {
    if (!cue.in_ruby_text) cue.add_text(line.substr(text_from, upto - text_from));
  };
  const bool *markup = kMarkupStarts[static_cast<int>(flavour)];
  while (i < line.size()) {
    char c = line[i];
    if (!markup[static_cast<unsigned char>(c)]) {  // most bytes are text
      i = plain_text_end(line, i + 1, flavour);
      continue;
    }
    if (c == '<') {
      size_t gt = line.find('>', i + 1);
      if (gt != std::string_view::npos) {
        size_t tag_start = i;
        flush(tag_start);
        if (apply_tag(cue, line.substr(i + 1, gt - i - 1), flavour) || flavour != conv_html_flavour::srt) {
          i = text_from = gt + 1;
        } else {
          text_from = tag_start;
          i++;
        }
        continue;
      }
    } else if (size_t ass = (c == '{' || c == '\\') && flavour == conv_html_flavour::srt
                                ? conv_ass_markup_size(line, i, conv_ass_markup::in_srt)
                                : 0) {
      // SRT made from ASS keeps its override blocks, hard breaks and hard
      // spaces, and players honour them.
      flush(i);
      conv_apply_ass_markup(cue, line.substr(i, ass), cue.in_ruby_text);
      i = text_from = i + ass;
      continue;
    } else if (c == '&' && flavour == conv_html_flavour::vtt) {
      uint32_t cp;
      size_t n = read_reference(line, i, &cp);
      if (n) {
        flush(i);
        if (!cue.in_ruby_text) cue.add_text_char(cp);
        i = text_from = i + n;
        continue;
      }
    }
    i++;
  }
  flush(line.size());
}
