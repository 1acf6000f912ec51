#include "sub_util/lines.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "sub_util/strings.h"

namespace {

// True when any byte of the word equals b (the classic has-zero-byte test).
inline bool word_has(uint64_t word, uint64_t b) {
  uint64_t x = word ^ (b * 0x0101010101010101ull);
  return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
}

// First byte at or after p that can begin a terminator (LF, CR or E2).
const char *find_break_candidate(const char *p, const char *end) {
  while (end - p >= 8) {
    uint64_t word;
    memcpy(&word, p, 8);
    if (word_has(word, '\n') || word_has(word, '\r') || word_has(word, 0xE2)) break;
    p += 8;
  }
  for (; p < end; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\n' || c == '\r' || c == 0xE2) return p;
  }
  return end;
}

// Length of the terminator that begins at p, or 0.
size_t terminator_length(const char *p, const char *end) {
  size_t left = static_cast<size_t>(end - p);
  switch (static_cast<unsigned char>(p[0])) {
    case '\n':
      return 1;
    case '\r':
      if (left >= 3 && p[1] == '\r' && p[2] == '\n') return 3;
      if (left >= 2 && p[1] == '\n') return 2;
      return 1;
    case 0xE2:
      return (left >= 3 && static_cast<unsigned char>(p[1]) == 0x80 && static_cast<unsigned char>(p[2]) == 0xA8) ? 3
                                                                                                                : 0;
    default:
      return 0;
  }
}

}  // namespace

bool sub_line_reader::next(std::string_view &line) {
  if (done_) return false;
  const char *start = pos_;
  for (const char *p = start;;) {
    p = find_break_candidate(p, end_);
    if (p == end_) {
      line = std::string_view(start, static_cast<size_t>(end_ - start));
      done_ = true;
      return true;
    }
    size_t term = terminator_length(p, end_);
    if (term) {
      line = std::string_view(start, static_cast<size_t>(p - start));
      pos_ = p + term;
      return true;
    }
    p++;
  }
}

char **sub_split_lines(const char *buf, size_t len, int *count) {
  char **lines = nullptr;
  int n = 0, cap = 0;
  sub_line_reader reader(buf ? buf : "", buf ? len : 0);
  std::string_view line;
  bool more = reader.next(line);
  while (more) {
    std::string_view current = line;
    more = reader.next(line);
    if (n >= cap) {
      // The last line grows the array by one entry only.
      int grown = !more ? n + 1 : (cap ? cap * 2 : 64);
      if (cap > INT32_MAX / 2) grown = -1;
      auto *bigger = grown > 0 ? static_cast<char **>(realloc(lines, sizeof(char *) * static_cast<size_t>(grown)))
                               : nullptr;
      if (!bigger) {
        sub_free_lines(lines, n);
        return nullptr;
      }
      lines = bigger;
      cap = grown;
    }
    lines[n++] = buf ? sub_strndup(current.data(), current.size()) : nullptr;
  }
  *count = n;
  return lines;
}

void sub_free_lines(char **lines, int count) {
  if (!lines) return;
  for (int i = 0; i < count; i++) free(lines[i]);
  free(lines);
}
