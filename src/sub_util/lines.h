// Line splitting. LF, CR CR LF, CR LF, a lone CR and U+2028 (E2 80 A8) each
// end a line; nothing else does. A text always has one line more than it has
// terminators: text that ends with a terminator ends with an empty line.
#pragma once

#include <cstddef>
#include <string_view>

// Splits a buffer (not necessarily NUL-terminated) into an owned array of
// owned, NUL-terminated line copies; the count goes to *count. Null when the
// array cannot grow (the count is then left alone). An entry whose copy
// failed is null and still counted.
char **sub_split_lines(const char *buf, size_t len, int *count);
// Frees the first count entries and the array. Null is ignored.
void sub_free_lines(char **lines, int count);

// Reads the same lines as sub_split_lines, as views into the buffer, without
// copying. The parsers walk the text with it.
//
//     sub_line_reader reader(text, text_len);
//     std::string_view line;
//     while (reader.next(line)) ...
class sub_line_reader {
 public:
  sub_line_reader(const char *buf, size_t len) : pos_(buf), end_(buf + len) {}
  // The next line without its terminator; false once every line was read.
  bool next(std::string_view &line) {
    size_t cstr_len;
    return advance(line, cstr_len);
  }
  // The next line as a NUL-terminated copy of it reads: up to its first NUL.
  bool next_cstr(std::string_view &line) {
    size_t cstr_len;
    if (!advance(line, cstr_len)) return false;
    line = line.substr(0, cstr_len);
    return true;
  }

 private:
  bool advance(std::string_view &line, size_t &cstr_len);

  const char *pos_;
  const char *end_;
  bool done_ = false;
};
