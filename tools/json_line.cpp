// The parts of a batch's JSON lines.
#include "json_line.h"

#include <cstdio>

namespace subparse {
namespace {

// The length of the well-formed UTF-8 sequence that starts at text[i] with a
// byte of 0x80 or more, or 0 when it is not one.
size_t utf8_sequence_length(std::string_view text, size_t i) {
  unsigned char lead = static_cast<unsigned char>(text[i]);
  unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
  size_t length;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong form
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (text.size() - i < length) return 0;
  unsigned char second = static_cast<unsigned char>(text[i + 1]);
  if (second < low || second > high) return 0;
  for (size_t k = 2; k < length; k++)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  return length;
}

}  // namespace

void append_json_string(std::string &out, std::string_view text) {
  out += '"';
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      size_t length = utf8_sequence_length(text, i);
      out.append(length ? text.substr(i, length) : std::string_view("\xEF\xBF\xBD"));
      i += length ? length : 1;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
    i++;
  }
  out += '"';
}

std::string begin_line(const std::string &path) {
  std::string line = "{\"file\":";
  append_json_string(line, path);
  return line;
}

void end_with_warnings(std::string &line, const sub_doc *doc, std::string_view note) {
  line += ",\"warnings\":[";
  const char *separator = "";
  for (int i = 0; doc && i < sub_doc_warning_count(doc); i++, separator = ",") {
    line += separator;
    const char *warning = sub_doc_warning(doc, i);
    append_json_string(line, warning ? warning : "(lost for lack of memory)");
  }
  if (!note.empty()) {
    line += separator;
    append_json_string(line, note);
  }
  line += "]}";
}

std::string error_members(const std::string &path, std::string_view message, int status) {
  std::string line = begin_line(path);
  line += ",\"error\":";
  append_json_string(line, message);
  line += ",\"status\":" + std::to_string(status);
  return line;
}

}  // namespace subparse
