// Attribute lookup by pattern: no markup parsing, no white space around '='.
#include "sub_parsers_rich/xml_attr.h"

#include <cstdio>

#include "sub_util/strings.h"

namespace {

// Searches tag for name followed by '=' and quote; returns the byte after it.
const char *find_value(const char *tag, const char *name, char quote) {
  char pattern[64];
  snprintf(pattern, sizeof pattern, "%s=%c", name, quote);
  const char *hit = sub_str_casestr(tag, pattern);
  if (!hit) return nullptr;
  // The pattern may have been cut at 63 bytes; what was searched is what it
  // holds.
  size_t len = 0;
  while (pattern[len]) len++;
  return hit + len;
}

}  // namespace

int xml_get_attr(const char *tag, const char *name, char *out, size_t cap) {
  if (!tag || !name || !out || cap == 0) return 0;
  char quote = '"';
  const char *value = find_value(tag, name, quote);
  if (!value) {
    quote = '\'';
    value = find_value(tag, name, quote);
  }
  if (!value) return 0;
  size_t n = 0;
  while (n + 1 < cap && value[n] && value[n] != quote) {
    out[n] = value[n];
    n++;
  }
  out[n] = '\0';
  return 1;
}
