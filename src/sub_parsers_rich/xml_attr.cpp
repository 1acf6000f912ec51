// Attribute lookup by pattern: no markup parsing, no white space around '='.
//
// The pattern is the name, '=' and a quote, found case-insensitively as a
// plain substring of the tag. Rather than compare the pattern at every byte
// of the tag, the lookup visits only the '=' signs (a tag has a handful) and
// checks the name before and the quote after each: for a name without '='
// the first such position is the first occurrence of the pattern.
#include "sub_parsers_rich/xml_attr.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The first quote among the n bytes at p. Most values (clock times, names)
// are shorter than 16 bytes, so one block compare usually settles it, when
// 16 bytes can be read at p (readable_end); memchr is the portable path and
// takes what lies past the block.
const char *find_quote(const char *p, size_t n, char quote, const char *readable_end) {
#if defined(__SSE2__)
  if (readable_end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(quote))));
    if (n < 16) mask &= (1u << n) - 1;
    if (mask) return p + __builtin_ctz(mask);
    if (n <= 16) return nullptr;
    return static_cast<const char *>(memchr(p + 16, quote, n - 16));
  }
#else
  (void)readable_end;
#endif
  return static_cast<const char *>(memchr(p, quote, n));
}

// The value ends at its quote, at the tag's end or after cap - 1 bytes (what
// a cap-byte buffer holds with its NUL). The bytes up to readable_end, at or
// past the tag's end, may be read.
std::string_view value_at(const char *value, const char *tag_end, char quote, size_t cap, const char *readable_end) {
  size_t n = std::min(cap - 1, static_cast<size_t>(tag_end - value));
  if (const char *closing = find_quote(value, n, quote, readable_end)) n = static_cast<size_t>(closing - value);
  return {value, n};
}

void copy_value(std::string_view value, char *out) {
  memcpy(out, value.data(), value.size());
  out[value.size()] = '\0';
}

const char *find_eq(const char *from, const char *end) {
  return static_cast<const char *>(memchr(from, '=', static_cast<size_t>(end - from)));
}

// The matches of a lookup, fed the tag's '=' signs in order: a name is
// found at the first '=' it ends that a double quote follows, else at the
// first a single quote follows.
class attr_matches {
 public:
  attr_matches(const char *tag, const std::string_view *names, int count) : tag_(tag), names_(names), count_(count) {}

  bool all_found() const { return open_ == 0; }

  // An '=' with at least one byte of the tag after it.
  void see(const char *eq) {
    if (eq[1] != '"' && eq[1] != '\'') return;
    for (int i = 0; i < count_; i++) {
      if (double_hit_[i] || (eq[1] == '\'' && single_hit_[i]) ||
          !name_ends_at(tag_, eq, names_[i].data(), names_[i].size()))
        continue;
      if (eq[1] == '"') {
        double_hit_[i] = eq + 2;
        open_--;
      } else {
        single_hit_[i] = eq + 2;
      }
    }
  }

  // The values found, each ending before the tag does at tag_end; the
  // bytes up to readable_end may be read.
  int values(const char *tag_end, const char *readable_end, std::string_view *values, size_t cap) const {
    int found = 0;
    for (int i = 0; i < count_; i++) {
      if (double_hit_[i]) {
        values[i] = value_at(double_hit_[i], tag_end, '"', cap, readable_end);
      } else if (single_hit_[i]) {
        values[i] = value_at(single_hit_[i], tag_end, '\'', cap, readable_end);
      } else {
        continue;
      }
      found++;
    }
    return found;
  }

 private:
  const char *tag_;
  const std::string_view *names_;
  int count_;
  int open_ = count_;  // names still without a double-quoted match
  const char *double_hit_[kMaxNames] = {};
  const char *single_hit_[kMaxNames] = {};
};

bool valid_lookup(int count, size_t cap) { return count > 0 && count <= kMaxNames && cap > 0; }

#if defined(__SSE2__)
// One bit for each '=' of the 16 bytes at p, and one for each '>' above them.
uint32_t eq_gt_mask(const char *p) {
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
  uint32_t eq = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('='))));
  uint32_t gt = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('>'))));
  return eq | gt << 16;
}

// The tag's '>' and its '=' signs found together, 16 bytes at a time; the
// signs are fed to the matches up to last_eq (the last that has a byte of
// the cut tag after it). The bytes under 16 at the end go to the caller.
const char *scan_blocks(const char *p, const char *end, const char *last_eq, attr_matches *matches, const char **rest) {
  for (; end - p >= 16; p += 16) {
    uint32_t mask = eq_gt_mask(p);
    uint32_t gt_bits = mask >> 16;
    uint32_t eq_bits = mask & 0xFFFFu;
    if (gt_bits) eq_bits &= (1u << __builtin_ctz(gt_bits)) - 1;  // the signs before the '>'
    for (; eq_bits && !matches->all_found(); eq_bits &= eq_bits - 1) {
      const char *eq = p + __builtin_ctz(eq_bits);
      if (eq > last_eq) break;
      matches->see(eq);
    }
    if (gt_bits) return p + __builtin_ctz(gt_bits);
  }
  *rest = p;
  return nullptr;
}
#endif

}  // namespace

int xml_find_attrs(std::string_view tag_text, const std::string_view *names, std::string_view *values, int count,
                   size_t cap) {
  if (!valid_lookup(count, cap)) return 0;
  const char *tag = tag_text.data(), *end = tag + tag_text.size();
  attr_matches matches(tag, names, count);
  for (const char *eq = find_eq(tag, end); eq && !matches.all_found(); eq = find_eq(eq + 1, end))
    if (end - eq >= 2) matches.see(eq);
  return matches.values(end, end, values, cap);
}

const char *xml_find_tag_attrs(const char *at, const char *end, size_t max, const std::string_view *names,
                               std::string_view *values, int count, size_t cap) {
#if defined(__SSE2__)
  if (valid_lookup(count, cap) && max >= 2) {
    attr_matches matches(at, names, count);
    const char *last_eq = static_cast<size_t>(end - at) >= max ? at + max - 2 : end;
    const char *rest = at;
    const char *gt = scan_blocks(at, end, last_eq, &matches, &rest);
    if (!gt) {  // the last bytes, under 16
      gt = static_cast<const char *>(memchr(rest, '>', static_cast<size_t>(end - rest)));
      if (!gt) return nullptr;
      for (const char *eq = rest; eq < gt && eq <= last_eq && !matches.all_found(); eq++)
        if (*eq == '=') matches.see(eq);
    }
    matches.values(at + std::min(static_cast<size_t>(gt - at) + 1, max), end, values, cap);
    return gt;
  }
#endif
  const char *gt = static_cast<const char *>(memchr(at, '>', static_cast<size_t>(end - at)));
  if (gt)
    xml_find_attrs(std::string_view(at, std::min(static_cast<size_t>(gt - at) + 1, max)), names, values, count, cap);
  return gt;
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
  const char *tag_end = value + strlen(value);
  copy_value(value_at(value, tag_end, quote, cap, tag_end), out);
  return 1;
}
