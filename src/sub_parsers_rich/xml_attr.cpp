// Attribute lookup by pattern: no markup parsing, no white space around '='.
//
// The pattern is the name, '=' and a quote, found case-insensitively as a
// plain substring of the tag. Rather than compare the pattern at every byte
// of the tag, the lookup visits only the '=' signs (a tag has a handful) and
// checks the name before and the quote after each: for a name without '='
// the first such position is the first occurrence of the pattern.
#include "sub_parsers_rich/xml_attr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sub_util/strings.h"

namespace {

// The longest name a 64-byte pattern buffer holds with '=', quote and NUL.
constexpr size_t kMaxNameLen = 61;
// The most names one lookup takes.
constexpr int kMaxNames = 8;

// The first byte is compared apart: most '=' signs end another name.
bool name_ends_at(const char *tag, const char *eq, const char *name, size_t len) {
  if (static_cast<size_t>(eq - tag) < len) return false;
  const char *start = eq - len;
  return sub_ascii_lower(static_cast<unsigned char>(*start)) == sub_ascii_lower(static_cast<unsigned char>(*name)) &&
         sub_mem_ieq(start + 1, name + 1, len - 1);
}

// The general form, for names the fast form cannot take: the pattern as the
// 64-byte buffer holds it (cut when the name is too long), searched as text.
const char *find_value_by_pattern(const char *tag, const char *name, char *quote) {
  for (char q : {'"', '\''}) {
    char pattern[64];
    snprintf(pattern, sizeof pattern, "%s=%c", name, q);
    const char *hit = sub_str_casestr(tag, pattern);
    if (hit) {
      *quote = q;
      return hit + strlen(pattern);
    }
  }
  return nullptr;
}

// The value ends at its quote, at the tag's end or after cap - 1 bytes (what
// a cap-byte buffer holds with its NUL).
std::string_view value_at(const char *value, const char *tag_end, char quote, size_t cap) {
  size_t n = std::min(cap - 1, static_cast<size_t>(tag_end - value));
  if (const void *closing = memchr(value, quote, n))
    n = static_cast<size_t>(static_cast<const char *>(closing) - value);
  return {value, n};
}

void copy_value(std::string_view value, char *out) {
  memcpy(out, value.data(), value.size());
  out[value.size()] = '\0';
}

const char *find_eq(const char *from, const char *end) {
  return static_cast<const char *>(memchr(from, '=', static_cast<size_t>(end - from)));
}

}  // namespace

int xml_find_attrs(std::string_view tag_text, const std::string_view *names, std::string_view *values, int count,
                   size_t cap) {
  if (count <= 0 || count > kMaxNames || cap == 0) return 0;
  const char *tag = tag_text.data(), *end = tag + tag_text.size();
  const char *double_hit[kMaxNames] = {}, *single_hit[kMaxNames] = {};
  int open = count;  // names still without a double-quoted match
  for (const char *eq = find_eq(tag, end); eq && open; eq = find_eq(eq + 1, end)) {
    if (end - eq < 2 || (eq[1] != '"' && eq[1] != '\'')) continue;
    for (int i = 0; i < count; i++) {
      if (double_hit[i] || (eq[1] == '\'' && single_hit[i]) || !name_ends_at(tag, eq, names[i].data(), names[i].size()))
        continue;
      if (eq[1] == '"') {
        double_hit[i] = eq + 2;
        open--;
      } else {
        single_hit[i] = eq + 2;
      }
    }
  }
  int found = 0;
  for (int i = 0; i < count; i++) {
    if (double_hit[i]) {
      values[i] = value_at(double_hit[i], end, '"', cap);
    } else if (single_hit[i]) {
      values[i] = value_at(single_hit[i], end, '\'', cap);
    } else {
      continue;
    }
    found++;
  }
  return found;
}

int xml_get_attrs(std::string_view tag, const std::string_view *names, char *const *values, int count, size_t cap) {
  if (count <= 0 || count > kMaxNames) return 0;
  std::string_view found[kMaxNames];  // a found value points into the tag
  int n = xml_find_attrs(tag, names, found, count, cap);
  for (int i = 0; i < count; i++)
    if (found[i].data()) copy_value(found[i], values[i]);
  return n;
}

int xml_get_attrs(const char *tag, const char *const *names, char *const *values, int count, size_t cap) {
  if (!tag || count <= 0 || count > kMaxNames) return 0;
  std::string_view views[kMaxNames];
  for (int i = 0; i < count; i++) views[i] = names[i];
  return xml_get_attrs(std::string_view(tag), views, values, count, cap);
}

int xml_get_attr(const char *tag, const char *name, char *out, size_t cap) {
  if (!tag || !name || !out || cap == 0) return 0;
  if (strlen(name) <= kMaxNameLen && !strchr(name, '=')) return xml_get_attrs(tag, &name, &out, 1, cap);
  char quote = '"';
  const char *value = find_value_by_pattern(tag, name, &quote);
  if (!value) return 0;
  copy_value(value_at(value, value + strlen(value), quote, cap), out);
  return 1;
}
