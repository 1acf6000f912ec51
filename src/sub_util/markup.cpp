// Character references and tag removal for the markup-based formats.
#include "sub_util/markup.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sub_util/strings.h"

namespace {

struct named_ref {
  const char *text;
  size_t len;
  char value;
};

// Tried in this order; the first match wins.
constexpr named_ref kNamedRefs[] = {
    {"&nbsp;", 6, ' '}, {"&NBSP;", 6, ' '}, {"&amp;", 5, '&'},   {"&lt;", 4, '<'},
    {"&gt;", 4, '>'},   {"&quot;", 6, '"'}, {"&apos;", 6, '\''},
};

// Values above this are dropped, so the exact value of a longer digit run
// does not matter: it is only known to be too large.
constexpr uint32_t kMaxEncodedValue = 0xFFFF;

int hex_digit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int dec_digit(unsigned char c) { return (c >= '0' && c <= '9') ? c - '0' : -1; }

// Reads the numeric reference whose '&' is at s. On success stores the value
// (saturated just above kMaxEncodedValue) and the reference's length.
bool read_numeric_ref(const char *s, uint32_t *value, size_t *len) {
  const char *p = s + 2;  // past "&#"
  bool hex = (*p == 'x' || *p == 'X');
  if (hex) p++;
  uint32_t base = hex ? 16u : 10u;
  uint32_t v = 0;
  for (;;) {
    int d = hex ? hex_digit(static_cast<unsigned char>(*p)) : dec_digit(static_cast<unsigned char>(*p));
    if (d < 0) break;
    v = v * base + static_cast<uint32_t>(d);
    if (v > kMaxEncodedValue) v = kMaxEncodedValue + 1;
    p++;
  }
  if (*p != ';') return false;
  *value = v;
  *len = static_cast<size_t>(p + 1 - s);
  return true;
}

char *put_utf8(char *w, uint32_t v) {
  if (v < 0x80) {
    *w++ = static_cast<char>(v);
  } else if (v < 0x800) {
    *w++ = static_cast<char>(0xC0 + (v >> 6));
    *w++ = static_cast<char>(0x80 + (v & 0x3F));
  } else if (v <= kMaxEncodedValue) {
    *w++ = static_cast<char>(0xE0 + (v >> 12));
    *w++ = static_cast<char>(0x80 + ((v >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 + (v & 0x3F));
  }
  return w;
}

// Decodes the reference at r (an '&') into w. Returns false when it is not a
// reference this decoder replaces; the '&' is then ordinary text.
bool decode_ref(const char *&r, char *&w) {
  for (const named_ref &ref : kNamedRefs) {
    if (strncmp(r, ref.text, ref.len) == 0) {
      *w++ = ref.value;
      r += ref.len;
      return true;
    }
  }
  if (r[1] != '#') return false;
  uint32_t value = 0;
  size_t len = 0;
  if (!read_numeric_ref(r, &value, &len) || value == 0) return false;
  w = put_utf8(w, value);
  r += len;
  return true;
}

// Whether the tag whose name starts at name (just after its '<') and that
// ends at gt is a br start tag. A namespace prefix ("tt:br") is passed over.
// The local name (after the last ':') is "br" when the qualified name ends
// in it, right after a ':' or at its start.
bool is_br_tag(const char *name, const char *gt) {
  const char *stop = name;
  while (stop < gt && *stop != '/' && !sub_is_blank(static_cast<unsigned char>(*stop))) stop++;
  const size_t n = static_cast<size_t>(stop - name);
  return n >= 2 && (n == 2 || stop[-3] == ':') && sub_mem_ieq(stop - 2, "br", 2);
}

}  // namespace

void sub_html_decode_inplace(char *s) {
  if (!s) return;
  char *amp = strchr(s, '&');
  if (!amp) return;
  const char *r = amp;
  char *w = amp;
  while (*r) {
    if (*r == '&' && decode_ref(r, w)) continue;
    // Copy the '&' (if any) and the plain run after it up to the next '&'.
    const char *next = strchr(r + 1, '&');
    size_t n = next ? static_cast<size_t>(next - r) : strlen(r);
    memmove(w, r, n);
    w += n;
    r += n;
  }
  *w = '\0';
}

size_t sub_copy_text_outside_tags(const char *begin, const char *end, char *out, size_t max, sub_br br) {
  // The runs between a '<' or '>' and the next are copied whole: a '<'
  // skips its tag, a stray '>' is dropped.
  size_t n = 0;
  const char *p = begin;
  while (p < end && n < max) {
    const char *stop = sub_find_angle(p, end);
    size_t k = static_cast<size_t>(stop - p);
    if (k > max - n) k = max - n;
    memcpy(out + n, p, k);
    n += k;
    if (stop == end || n >= max) break;
    if (*stop == '>') {
      p = stop + 1;
      continue;
    }
    const char *lt = stop;
    const char *gt = static_cast<const char *>(memchr(lt + 1, '>', static_cast<size_t>(end - lt - 1)));
    if (!gt) break;
    if (br == sub_br::line_feed && n < max && is_br_tag(lt + 1, gt)) out[n++] = '\n';
    p = gt + 1;
  }
  out[n] = '\0';
  return n;
}

namespace {

#if defined(__SSE2__)
// One bit for each of the 16 bytes at p that is '<' or '>' (or '&' too).
template <bool with_amp>
unsigned markup_mask(const char *p) {
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
  __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')), _mm_cmpeq_epi8(v, _mm_set1_epi8('>')));
  if (with_amp) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}
#endif

// The first '<' or '>' (or '&' too, with_amp) in [p, end), 16 bytes at a
// time, the last block ending at end and overlapping the one before it;
// the byte loop is the portable path and takes texts under 16 bytes.
template <bool with_amp>
const char *find_markup(const char *p, const char *end) {
#if defined(__SSE2__)
  if (end - p >= 16) {
    for (; end - p > 16; p += 16)
      if (unsigned mask = markup_mask<with_amp>(p)) return p + __builtin_ctz(mask);
    const char *last = end - 16;
    unsigned mask = markup_mask<with_amp>(last) & (0xFFFFu << (p - last));  // bytes before p are checked
    return mask ? last + __builtin_ctz(mask) : end;
  }
#endif
  while (p < end && *p != '<' && *p != '>' && (!with_amp || *p != '&')) p++;
  return p;
}

}  // namespace

const char *sub_find_markup_byte(const char *p, const char *end) { return find_markup<true>(p, end); }

const char *sub_find_angle(const char *p, const char *end) { return find_markup<false>(p, end); }

const char *sub_plain_content_end(const char *from, const char *end, const char *closing, size_t n) {
  const char *lt = sub_find_markup_byte(from, end);
  return static_cast<size_t>(end - lt) >= n && sub_mem_ieq(lt, closing, n) ? lt : nullptr;
}

std::string_view sub_plain_text(const char *begin, const char *end, size_t max) {
  return sub_view_trim(std::string_view(begin, std::min(static_cast<size_t>(end - begin), max)));
}

namespace {

// The n bytes copied into out made a cue line: references decoded when an
// '&' was copied, blanks trimmed, a NUL after it.
std::string_view finish_line(char *out, size_t n, bool copied_amp) {
  out[n] = '\0';
  if (copied_amp) {
    sub_html_decode_inplace(out);
    n = strlen(out);
  }
  std::string_view line = sub_view_trim(std::string_view(out, n));
  out[line.data() - out + line.size()] = '\0';
  return line;
}

}  // namespace

std::string_view sub_markup_text(const char *begin, const char *end, char *out, size_t max, sub_br br) {
  // Most captions are plain text: nothing to drop or decode, so the line is
  // the content itself, trimmed, and need not be copied.
  const char *limit = static_cast<size_t>(end - begin) > max ? begin + max : end;
  if (sub_find_markup_byte(begin, limit) == limit) return sub_plain_text(begin, end, max);
  size_t n = sub_copy_text_outside_tags(begin, end, out, max, br);
  return finish_line(out, n, memchr(out, '&', n) != nullptr);
}

namespace {

// The '<', '>' and '&' of [begin, end), handed back in order, found 64
// bytes at a time (sub_byte_mask_any).
class markup_bytes {
 public:
  markup_bytes(const char *begin, const char *end) : end_(end), block_(begin) { load(); }

  // The next one, or end when there is none.
  const char *next() {
    while (mask_ == 0) {
      if (static_cast<size_t>(end_ - block_) <= kBlock) return end_;
      block_ += kBlock;
      load();
    }
    const char *hit = block_ + __builtin_ctzll(mask_);
    mask_ &= mask_ - 1;
    return hit;
  }

 private:
  static constexpr size_t kBlock = 64;

  void load() {
    mask_ = sub_byte_mask_any(block_, std::min(kBlock, static_cast<size_t>(end_ - block_)), '<', '>', '&');
  }

  const char *end_;
  const char *block_;  // bit i of mask_ stands for block_[i]
  uint64_t mask_ = 0;
};

// The text outside tags, copied as sub_copy_text_outside_tags copies it,
// from the markup bytes of the content handed over in order.
class outside_tags_copy {
 public:
  outside_tags_copy(const char *begin, char *out, size_t max, sub_br br) : run_(begin), out_(out), max_(max), br_(br) {}

  // Takes the next markup byte; false once the copy is full.
  bool take(const char *m) {
    if (tag_) {  // inside a tag only its '>' counts
      if (*m == '>') {
        if (br_ == sub_br::line_feed && n_ < max_ && is_br_tag(tag_ + 1, m)) out_[n_++] = '\n';
        tag_ = nullptr;
        run_ = m + 1;
      }
      return true;
    }
    if (*m == '&') {
      if (static_cast<size_t>(m - run_) < max_ - n_) copied_amp_ = true;
      return true;
    }
    copy_run(m);
    if (n_ >= max_) return false;
    if (*m == '<')
      tag_ = m;
    else
      run_ = m + 1;  // a stray '>' is dropped
    return true;
  }

  // The content ends at close (a tag left open there ends the copy).
  std::string_view line(const char *close) {
    if (!tag_) copy_run(close);
    return finish_line(out_, n_, copied_amp_);
  }

 private:
  void copy_run(const char *stop) {
    size_t k = std::min(static_cast<size_t>(stop - run_), max_ - n_);
    memcpy(out_ + n_, run_, k);
    n_ += k;
  }

  const char *run_;            // outside a tag: where the text since the last tag began
  const char *tag_ = nullptr;  // inside a tag: its '<'
  char *out_;
  size_t max_;
  size_t n_ = 0;
  bool copied_amp_ = false;
  sub_br br_;
};

}  // namespace

const char *sub_element_text(const char *begin, sub_forward_finder &closing, char *out, size_t max,
                             std::string_view *line, sub_br br) {
  const char *close = nullptr;
  if (closing.known(begin, &close)) {
    if (close) *line = sub_markup_text(begin, close, out, max, br);
    return close;
  }
  const char *const end = closing.end();
  markup_bytes bytes(begin, end);
  const char *m = bytes.next();
  // No markup before the closing tag, or none in the first max bytes: the
  // line lies in the content, as sub_markup_text leaves it.
  auto closes = [&closing](const char *p) { return *p == '<' && closing.at(p); };
  const bool plain = m == end || closes(m) || static_cast<size_t>(m - begin) >= max;
  outside_tags_copy copy(begin, out, max, br);
  bool copying = !plain;
  while (m != end && !closes(m)) {
    if (!copying) {  // only the closing tag is still wanted
      m = closing.find(m);
      break;
    }
    copying = copy.take(m);
    m = bytes.next();
  }
  if (!m || m == end) {
    closing.note(begin, nullptr);
    return nullptr;
  }
  *line = plain ? sub_plain_text(begin, m, max) : copy.line(m);
  return m;
}

const char *sub_find_ci(const char *begin, const char *end, const char *needle, size_t n) {
  if (n == 0 || begin >= end || static_cast<size_t>(end - begin) < n) return nullptr;
  const unsigned char first = static_cast<unsigned char>(needle[0]);
  const unsigned char first_lower = sub_ascii_lower(first);
  const unsigned char first_upper = (first_lower >= 'a' && first_lower <= 'z') ? first_lower - 0x20 : first_lower;
  const char *last = end - n;  // the last position a match may start at
  for (const char *p = begin; p <= last; p++) {
    if (first_lower == first_upper) {
      p = static_cast<const char *>(memchr(p, first, static_cast<size_t>(last - p) + 1));
      if (!p) return nullptr;
    } else if (static_cast<unsigned char>(*p) != first_lower && static_cast<unsigned char>(*p) != first_upper) {
      continue;
    }
    if (sub_mem_ieq(p + 1, needle + 1, n - 1)) return p;
  }
  return nullptr;
}

sub_forward_finder::sub_forward_finder(const char *needle, size_t n, const char *end)
    : needle_(needle), n_(n), end_(end) {
  if (n > kWord) return;
  unsigned char want[kWord] = {}, fold[kWord] = {}, used[kWord] = {};
  for (size_t i = 0; i < n; i++) {
    want[i] = sub_ascii_lower(static_cast<unsigned char>(needle[i]));
    fold[i] = want[i] >= 'a' && want[i] <= 'z' ? 0x20 : 0;
    used[i] = 0xFF;
  }
  memcpy(&want_, want, kWord);
  memcpy(&fold_, fold, kWord);
  memcpy(&used_, used, kWord);
}

bool sub_forward_finder::known(const char *from, const char **found) const {
  if (!searched_from_ || from < searched_from_ || (found_ && found_ < from)) return false;
  *found = found_;
  return true;
}

void sub_forward_finder::note(const char *from, const char *found) {
  searched_from_ = from;
  found_ = found;
}

const char *sub_forward_finder::find(const char *from) {
  const char *found = nullptr;
  if (known(from, &found)) return found;
  note(from, sub_find_ci(from, end_, needle_, n_));
  return found_;
}
