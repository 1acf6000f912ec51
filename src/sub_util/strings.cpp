#include "sub_util/strings.h"

#include <cstdlib>
#include <cstring>

char *sub_strdup(const char *s) {
  if (!s) return nullptr;
  return sub_strndup(s, strlen(s));
}

char *sub_strndup(const char *s, size_t n) {
  if (!s) return nullptr;
  auto *copy = static_cast<char *>(malloc(n + 1));
  if (!copy) return nullptr;
  if (n) memcpy(copy, s, n);
  copy[n] = '\0';
  return copy;
}

void sub_trim_inplace(char *s) {
  if (!s) return;
  std::string_view trimmed = sub_view_trim(s);
  memmove(s, trimmed.data(), trimmed.size());
  s[trimmed.size()] = '\0';
}

int sub_str_ieq(const char *a, const char *b) {
  if (!a || !b) return a == b;
  for (;; a++, b++) {
    if (sub_ascii_lower(static_cast<unsigned char>(*a)) != sub_ascii_lower(static_cast<unsigned char>(*b))) return 0;
    if (!*a) return 1;
  }
}

int sub_str_istart(const char *s, const char *prefix) {
  if (!s || !prefix) return 0;
  for (; *prefix; s++, prefix++) {
    if (sub_ascii_lower(static_cast<unsigned char>(*s)) != sub_ascii_lower(static_cast<unsigned char>(*prefix)))
      return 0;
  }
  return 1;
}

char *sub_str_casestr(const char *haystack, const char *needle) {
  if (!haystack) return nullptr;
  if (!needle || !*needle) return const_cast<char *>(haystack);
  // Look for the needle's first byte in either case with strpbrk-like speed,
  // then compare the rest; the leftmost match is the same as trying every
  // start position in turn.
  unsigned char first = sub_ascii_lower(static_cast<unsigned char>(*needle));
  unsigned char first_upper = (first >= 'a' && first <= 'z') ? static_cast<unsigned char>(first - 0x20) : first;
  size_t rest = strlen(needle + 1);
  for (const char *p = haystack; *p; p++) {
    if (static_cast<unsigned char>(*p) != first && static_cast<unsigned char>(*p) != first_upper) continue;
    // The haystack's NUL differs from every needle byte, so the comparison
    // stops there at the latest.
    if (sub_mem_ieq(p + 1, needle + 1, rest)) return const_cast<char *>(p);
  }
  return nullptr;
}

std::string_view sub_view_cstr(std::string_view v) {
  const void *nul = memchr(v.data(), '\0', v.size());
  return nul ? v.substr(0, static_cast<size_t>(static_cast<const char *>(nul) - v.data())) : v;
}

uint64_t sub_byte_mask(const char *p, size_t n, char c) { return sub_mask_of(p, n, c); }

uint64_t sub_byte_mask_either(const char *p, size_t n, char a, char b) { return sub_mask_of(p, n, a, b); }
