// SAMI (.smi, .sami): an HTML-like document in which each SYNC tag starts a
// caption at a time in milliseconds; the caption runs to the next SYNC.
//
//     <SYNC Start=1000><P Class=ENCC>Hello<br>world
//     <SYNC Start=3000><P Class=ENCC>&nbsp;
//     <SYNC Start=5000><P Class=ENCC>Bye
//
// Only the two spellings SAMI writers emit are sync tags: "<SYNC Start=" and
// "<SYNC Encrypted="true" Start=" (any case). A sync whose text is blank only
// ends the caption before it; the last caption lasts by its visible length.
// The caption text is cleaned up step by step: line breaks, closing tags,
// the leading paragraph tag, div tags, references, white space. Other tags
// (font, ruby, ...) stay in the text as written.
#include "sub_parsers_rich/sami.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sub.h"
#include "sub_util/format_desc.h"
#include "sub_util/markup.h"
#include "sub_util/numbers.h"
#include "sub_util/state.h"
#include "sub_util/strings.h"

namespace {

// Failure messages.
constexpr char kNoSync[] = "SAMI: no <SYNC";
constexpr char kNoCues[] = "no SAMI cues";

constexpr size_t kMaxStartDigits = 31;
constexpr double kVisibleBytesPerSecond = 14.7;
constexpr int64_t kMinLastMs = 1000;
constexpr int64_t kMaxLastMs = 10000;
constexpr int64_t kBackwardsDurationMs = 1000;

bool starts_with_ci(const char *p, const char *end, const char *prefix, size_t n) {
  return static_cast<size_t>(end - p) >= n && sub_mem_ieq(p, prefix, n);
}

// Whether the "<sync " at p is a sync tag; *form_len is then the length of
// the spelling, up to and including "start=".
bool is_sync_form(const char *p, const char *end, size_t *form_len) {
  static constexpr char kPlain[] = "start=";
  static constexpr char kEncrypted[] = "encrypted=\"true\" start=";
  if (starts_with_ci(p + 6, end, kPlain, sizeof kPlain - 1)) {
    *form_len = 6 + sizeof kPlain - 1;
    return true;
  }
  if (starts_with_ci(p + 6, end, kEncrypted, sizeof kEncrypted - 1)) {
    *form_len = 6 + sizeof kEncrypted - 1;
    return true;
  }
  return false;
}

bool is_sync_tag(const char *p, const char *end, size_t *form_len) {
  return starts_with_ci(p, end, "<sync ", 6) && is_sync_form(p, end, form_len);
}

// The next sync tag at or after from, or null.
const char *next_sync_tag(const char *from, const char *end, size_t *form_len) {
  for (const char *p = from; (p = sub_find_ci(p, end, "<sync ", 6)) != nullptr; p++) {
    if (is_sync_form(p, end, form_len)) return p;
  }
  return nullptr;
}

// A run of the caption that is a copy of the text: len bytes at caption
// offset at, taken from src.
struct caption_run {
  size_t at;
  const char *src;
  size_t len;
};

// How many runs of a plain caption (one a line) are noted.
constexpr int kMaxRuns = 8;

// A caption being cleaned up, in a buffer reused from caption to caption.
// While it is the runs of the text it was copied from, with LFs between
// them and nothing rewritten, its lines are handed to the store from the
// text, where they stay in place, rather than as copies.
struct caption {
  char *text = nullptr;
  size_t len = 0;
  size_t cap = 0;
  caption_run runs[kMaxRuns];
  int run_count = 0;   // -1 once the caption is no longer made of its runs
  size_t trimmed = 0;  // bytes cut from the front after the runs were taken

  // Room for n bytes and a NUL.
  bool reserve(size_t n) {
    if (n + 1 <= cap) return true;
    size_t want = cap ? cap : 256;
    while (want < n + 1) want *= 2;
    char *grown = static_cast<char *>(realloc(text, want));
    if (!grown) return false;
    text = grown;
    cap = want;
    return true;
  }
  bool assign(const char *from, size_t n) {
    len = 0;
    return append(from, n);
  }
  bool append(const char *from, size_t n) {
    if (!reserve(len + n)) return false;
    memcpy(text + len, from, n);
    set_len(len + n);
    return true;
  }
  // Appends n bytes of the text and notes where they came from (the first
  // kMaxRuns runs; the lines of later ones are copied).
  bool append_run(const char *from, size_t n) {
    if (n == 0) return true;
    if (run_count >= 0 && run_count < kMaxRuns) runs[run_count++] = {len, from, n};
    return append(from, n);
  }
  void start_runs() {
    run_count = 0;
    trimmed = 0;
  }
  // Where the n bytes at caption offset `offset` stand in the text, or null
  // when they are not a copy of one run.
  const char *source_of(size_t offset, size_t n) const {
    offset += trimmed;
    for (int k = 0; k < run_count; k++)
      if (offset >= runs[k].at && offset - runs[k].at + n <= runs[k].len) return runs[k].src + (offset - runs[k].at);
    return nullptr;
  }
  void set_len(size_t n) {
    len = n;
    text[n] = '\0';
  }
};

// "<br", "<BR/>", "<br />": a tag beginning with <br through its '>' becomes
// one LF. Once a <br has no '>' after it, no later one has.
void replace_line_breaks(caption *c) {
  char *s = c->text;
  size_t r = 0, w = 0, n = c->len;
  while (r < n) {
    const char *lt = static_cast<const char *>(memchr(s + r, '<', n - r));
    size_t stop = lt ? static_cast<size_t>(lt - s) : n;
    memmove(s + w, s + r, stop - r);
    w += stop - r;
    r = stop;
    if (r == n) break;
    const char *gt = nullptr;
    if (r + 2 < n && sub_ascii_lower(static_cast<unsigned char>(s[r + 1])) == 'b' &&
        sub_ascii_lower(static_cast<unsigned char>(s[r + 2])) == 'r') {
      gt = static_cast<const char *>(memchr(s + r + 3, '>', n - r - 3));
      if (!gt) {
        memmove(s + w, s + r, n - r);
        w += n - r;
        break;
      }
    }
    if (gt) {
      s[w++] = '\n';
      r = static_cast<size_t>(gt - s) + 1;
    } else {
      s[w++] = s[r++];
    }
  }
  c->set_len(w);
}

// Removes a closing tag (one '>', at its end) until none is left, including
// one that a removal forms by joining the text around it. The kept text never
// holds an occurrence: one could only end at a '>' just kept, and that is
// checked as it is kept.
void remove_closing_tag(caption *c, const char *tag, size_t tag_len) {
  char *s = c->text;
  size_t n = c->len;
  const char *first = sub_find_ci(s, s + n, tag, tag_len);
  if (!first) return;
  size_t w = static_cast<size_t>(first - s), r = w;
  while (r < n) {
    const char *gt = static_cast<const char *>(memchr(s + r, '>', n - r));
    size_t stop = gt ? static_cast<size_t>(gt - s) + 1 : n;
    memmove(s + w, s + r, stop - r);
    w += stop - r;
    r = stop;
    if (gt && w >= tag_len && sub_mem_ieq(s + w - tag_len, tag, tag_len)) w -= tag_len;
  }
  c->set_len(w);
}

// A caption that opens with a <p or <font tag loses everything through the
// '>' of its first <p: text before the first paragraph is no caption text.
void remove_leading_paragraph_tag(caption *c) {
  char *s = c->text;
  size_t n = c->len;
  const char *gt = static_cast<const char *>(memchr(s, '>', n));
  const char *lt = static_cast<const char *>(memchr(s, '<', n));
  if (!gt || !lt || lt > gt) return;
  if (!starts_with_ci(lt, s + n, "<p", 2) && !starts_with_ci(lt, s + n, "<font", 5)) return;
  const char *p = sub_find_ci(s, s + n, "<p", 2);
  if (!p) return;
  const char *p_gt = static_cast<const char *>(memchr(p, '>', static_cast<size_t>(s + n - p)));
  if (!p_gt) return;
  size_t cut = static_cast<size_t>(p_gt - s) + 1;
  memmove(s, s + cut, n - cut);
  c->set_len(n - cut);
}

// Removes the first "<div" through the next '>', again and again from the
// start, until none is left or the first has no '>'. Done in one pass: the
// kept text holds no <div with a '>' after it, so when a '>' comes, the
// removal starts at the earliest <div still open (which is then the first
// <div of the whole text), and a <div formed by joining is seen as its last
// byte is kept.
void remove_div_start_tags(caption *c) {
  char *s = c->text;
  size_t n = c->len;
  const char *first = sub_find_ci(s, s + n, "<div", 4);
  if (!first) return;
  size_t w = static_cast<size_t>(first - s);
  size_t open = SIZE_MAX;
  for (size_t r = w; r < n; r++) {
    char ch = s[r];
    if (ch == '>' && open != SIZE_MAX) {
      w = open;
      open = SIZE_MAX;
      continue;
    }
    s[w++] = ch;
    if (open == SIZE_MAX && (ch | 0x20) == 'v' && w >= 4 && sub_mem_ieq(s + w - 4, "<div", 4)) open = w - 4;
  }
  c->set_len(w);
}

bool is_sami_blank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; }

// The first byte the collapse below changes: a TAB, a CR, or a space before
// a blank; with WithReferences also an '&', which may begin a reference.
// len when there is none. s[len] is the caption's NUL.
template <bool WithReferences>
size_t first_collapsed(const char *s, size_t len) {
  size_t r = 0;
#if defined(__SSE2__)
  // Each block is compared with itself shifted by one, which reads at most
  // up to the NUL.
  auto hits = [s](size_t at) {
    const __m128i space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t'), cr = _mm_set1_epi8('\r');
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + at));
    __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + at + 1));
    __m128i hard = _mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, cr));
    if constexpr (WithReferences) hard = _mm_or_si128(hard, _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
    __m128i next_blank =
        _mm_or_si128(_mm_cmpeq_epi8(next, space), _mm_or_si128(_mm_cmpeq_epi8(next, tab), _mm_cmpeq_epi8(next, cr)));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(hard, _mm_and_si128(_mm_cmpeq_epi8(v, space), next_blank))));
  };
  for (; r + 16 <= len; r += 16)
    if (unsigned hit = hits(r)) return r + static_cast<size_t>(__builtin_ctz(hit));
  // The last bytes of a caption of 16 or more as the block that ends at its
  // end: the bytes it shares with the block before hold no hit, so its
  // first hit is the caption's.
  if (r < len && len >= 16) {
    unsigned hit = hits(len - 16);
    return hit ? len - 16 + static_cast<size_t>(__builtin_ctz(hit)) : len;
  }
#endif
  while (r < len &&
         !(s[r] == '\t' || s[r] == '\r' || (WithReferences && s[r] == '&') || (s[r] == ' ' && is_sami_blank(s[r + 1]))))
    r++;
  return r;
}

// Runs of spaces, tabs and CRs become one space; an LF is kept and ends a run.
void collapse_white_space(caption *c) {
  // Most captions hold single spaces only, which stay as they are: nothing
  // is written before the first TAB, CR or space followed by a blank.
  char *s = c->text;
  size_t r = first_collapsed<false>(s, c->len);
  if (r == c->len) return;
  c->run_count = -1;
  // Branch-free from there: every byte is written, and the write position
  // stays put on the second and later bytes of a run.
  size_t w = r;
  unsigned in_run = r > 0 && s[r - 1] == ' ';
  for (; r < c->len; r++) {
    unsigned ch = static_cast<unsigned char>(s[r]);
    unsigned blank =
        static_cast<unsigned>(ch == ' ') | static_cast<unsigned>(ch == '\t') | static_cast<unsigned>(ch == '\r');
    s[w] = static_cast<char>(ch ^ ((ch ^ 0x20u) & (0u - blank)));
    w += 1u - (blank & in_run);
    in_run = blank;
  }
  c->set_len(w);
}

// Which clean-up steps can change the caption, from one look at each '<'.
struct tag_kinds {
  bool line_break = false;  // "<br"
  bool closing = false;     // "</"
  bool div = false;         // "<div"
};

tag_kinds scan_tags(const caption &c) {
  tag_kinds kinds;
  const char *end = c.text + c.len;
  for (const char *p = c.text; (p = static_cast<const char *>(memchr(p, '<', static_cast<size_t>(end - p)))); p++) {
    kinds.line_break |= starts_with_ci(p, end, "<br", 3);
    kinds.closing |= (end - p >= 2 && p[1] == '/');
    kinds.div |= starts_with_ci(p, end, "<div", 4);
  }
  return kinds;
}

// Whether the text holds only blanks, LFs and &nbsp; (either case), which
// the steps below turn into nothing: the usual text of a blank sync.
bool is_blank_sync_text(const char *s, size_t n) {
  for (size_t i = 0; i < n;) {
    if (is_sami_blank(s[i]) || s[i] == '\n') {
      i++;
    } else if (n - i >= 6 && (memcmp(s + i, "&nbsp;", 6) == 0 || memcmp(s + i, "&NBSP;", 6) == 0)) {
      i += 6;
    } else {
      return false;
    }
  }
  return true;
}

// The steps after the tags: references, white space, the ends.
void clean_up_text(caption *c) {
  if (is_blank_sync_text(c->text, c->len)) {
    c->set_len(0);
    return;
  }
  // Most captions hold neither a reference nor a blank to collapse, which
  // one scan finds out; no '&' stands before the first byte it finds.
  size_t first = first_collapsed<true>(c->text, c->len);
  if (first < c->len) {
    if (memchr(c->text + first, '&', c->len - first)) {
      sub_html_decode_inplace(c->text);
      c->len = strlen(c->text);
      c->run_count = -1;
    }
    collapse_white_space(c);
  }
  std::string_view trimmed = sub_view_trim(std::string_view(c->text, c->len));
  if (trimmed.data() != c->text) memmove(c->text, trimmed.data(), trimmed.size());
  c->trimmed += static_cast<size_t>(trimmed.data() - c->text);
  c->set_len(trimmed.size());
}

void clean_up(caption *c) {
  if (memchr(c->text, '<', c->len)) {
    // A step is skipped only when it cannot apply: a closing tag needs a
    // "</" (line breaks become LF and never form one), and a <div or a
    // </div> formed by joining needs a removal before it.
    tag_kinds kinds = scan_tags(*c);
    if (kinds.line_break) replace_line_breaks(c);
    size_t before_closing = c->len;
    if (kinds.closing) {
      remove_closing_tag(c, "</body>", 7);
      remove_closing_tag(c, "</sami>", 7);
      remove_closing_tag(c, "</sync>", 7);
      remove_closing_tag(c, "</p>", 4);
    }
    remove_leading_paragraph_tag(c);
    size_t before_div = c->len;
    if (kinds.div || c->len != before_closing) remove_div_start_tags(c);
    if (kinds.closing || c->len != before_div) remove_closing_tag(c, "</div>", 6);
  }
  clean_up_text(c);
}

// The '>' that ends a tag when no '<' comes before it, else null.
const char *tag_end(const char *p, const char *end) {
  p = sub_find_angle(p, end);
  return p < end && *p == '>' ? p : nullptr;
}

enum class scan_result { cleaned, needs_steps, no_memory };

// Most captions hold no tags but line breaks and a paragraph tag before
// them, and no stray '>'. For those the tag steps of clean_up come to this:
// each line break becomes an LF, and everything through the paragraph tag's
// '>' goes. One scan from `from` does that and finds the next sync tag
// (*next, null at the end). Any other '<' or '>' stops it at *stop: no sync
// tag lies before that, and the caption needs the steps.
scan_result scan_caption(const char *from, const char *end, caption *c, const char **stop, const char **next,
                         size_t *form_len) {
  if (!c->reserve(0)) return scan_result::no_memory;
  c->set_len(0);
  c->start_runs();
  bool first_tag = true;
  for (const char *run = from;;) {
    const char *lt = sub_find_angle(run, end);
    if (!c->append_run(run, static_cast<size_t>(lt - run))) return scan_result::no_memory;
    *next = lt < end && is_sync_tag(lt, end, form_len) ? lt : nullptr;
    if (lt == end || *next) return scan_result::cleaned;
    const char *gt = nullptr;
    if (*lt == '<' && end - lt > 2 && sub_ascii_lower(static_cast<unsigned char>(lt[1])) == 'b' &&
        sub_ascii_lower(static_cast<unsigned char>(lt[2])) == 'r' && (gt = tag_end(lt + 3, end))) {
      if (!c->append("\n", 1)) return scan_result::no_memory;
    } else if (*lt == '<' && first_tag && end - lt > 1 && sub_ascii_lower(static_cast<unsigned char>(lt[1])) == 'p' &&
               (gt = tag_end(lt + 2, end))) {
      c->set_len(0);
      c->start_runs();
    } else {
      *stop = lt;
      return scan_result::needs_steps;
    }
    first_tag = false;
    run = gt + 1;
  }
}

// Bytes outside tags: a '<' through the next '>' does not count.
size_t visible_bytes(const char *s, size_t n) {
  size_t count = 0;
  bool in_tag = false;
  for (size_t i = 0; i < n; i++) {
    if (in_tag) {
      in_tag = s[i] != '>';
    } else if (s[i] == '<') {
      in_tag = true;
    } else {
      count++;
    }
  }
  return count;
}

int64_t last_caption_ms(const caption &c) {
  double ms = static_cast<double>(visible_bytes(c.text, c.len)) / kVisibleBytesPerSecond * 1000.0;
  if (ms < kMinLastMs) ms = kMinLastMs;
  if (ms > kMaxLastMs) ms = kMaxLastMs;
  return static_cast<int64_t>(ms);
}

void add_cue(int64_t start, int64_t end, const caption &c) {
  if (end <= start) end = start + kBackwardsDurationMs;
  if (end > SUB_MAX_MS) return;  // cannot be stored
  int index = sub_cue_add(static_cast<int32_t>(start), static_cast<int32_t>(end));
  if (index < 0) return;
  const char *p = c.text, *stop = c.text + c.len;
  while (p <= stop) {
    const char *lf = static_cast<const char *>(memchr(p, '\n', static_cast<size_t>(stop - p)));
    const char *piece_end = lf ? lf : stop;
    std::string_view piece = sub_view_trim(std::string_view(p, static_cast<size_t>(piece_end - p)));
    if (!piece.empty()) {
      const char *src = c.source_of(static_cast<size_t>(piece.data() - c.text), piece.size());
      sub_cue_add_line_n(index, src ? src : piece.data(), piece.size());
    }
    p = piece_end + 1;
  }
}

// The start digits after a sync tag's "start=": quotes skipped, at most 31
// digits. -1 when there are none, or when the time does not fit 32 bits.
int64_t read_start(const char **pos, const char *end) {
  const char *p = *pos;
  while (p < end && (*p == '"' || *p == '\'')) p++;
  // Up to eight digits at once (the usual times have four to seven); their
  // value stays below the limit, so the loop goes on from there as it would
  // have from the first digit.
  uint64_t first = 0;
  size_t digits = end - p >= 8 ? sub_read_eight_digits(p, &first) : 0;
  int64_t value = static_cast<int64_t>(first);
  p += digits;
  for (; p < end && digits < kMaxStartDigits && sub_is_digit(static_cast<unsigned char>(*p)); p++, digits++) {
    if (value <= SUB_MAX_MS) value = value * 10 + (*p - '0');
  }
  *pos = p;
  if (digits == 0 || value > SUB_MAX_MS) return -1;
  return value;
}

// Entries become cues one behind: a caption's end is the next entry's start.
class sami_cues {
 public:
  ~sami_cues() {
    for (caption &c : captions_) free(c.text);
  }

  // The caption from `from` up to the next sync tag, which *next is set to
  // (null at the end). False when the caption could not be held.
  bool add_entry(int64_t start, const char *from, const char *end, const char **next, size_t *form_len) {
    const char *stop = nullptr;
    switch (scan_caption(from, end, current_, &stop, next, form_len)) {
      case scan_result::no_memory: return false;
      case scan_result::cleaned: clean_up_text(current_); break;
      case scan_result::needs_steps:
        *next = next_sync_tag(stop, end, form_len);
        if (!current_->assign(from, static_cast<size_t>((*next ? *next : end) - from))) return false;
        current_->run_count = -1;
        clean_up(current_);
        break;
    }
    if (has_pending_ && pending_->len) add_cue(pending_start_, start, *pending_);
    std::swap(pending_, current_);
    pending_start_ = start;
    has_pending_ = true;
    return true;
  }

  void finish() {
    if (has_pending_ && pending_->len) add_cue(pending_start_, pending_start_ + last_caption_ms(*pending_), *pending_);
  }

 private:
  // The two buffers trade places from entry to entry.
  caption captions_[2];
  caption *pending_ = &captions_[0];
  caption *current_ = &captions_[1];
  int64_t pending_start_ = 0;
  bool has_pending_ = false;
};

}  // namespace

int sub_parse_sami(const char *text, size_t text_len) {
  // The searches end at the first NUL, as they would on C strings.
  const char *end = text + strnlen(text, text_len);
  if (!sub_find_ci(text, end, "<sync ", 6)) {
    return sub_parser_failed(kNoSync);
  }
  // Captions are read forward, each stored once the next has been read,
  // from bytes before that one's sync tag; every caption stored counts.
  sub_views_end_as_stored nul_as_stored;
  sami_cues out;
  size_t form_len = 0;
  const char *tag = next_sync_tag(text, end, &form_len);
  while (tag) {
    const char *p = tag + form_len;
    int64_t start = read_start(&p, end);
    const char *gt = static_cast<const char *>(memchr(p, '>', static_cast<size_t>(end - p)));
    const char *from = gt ? gt + 1 : end;
    const char *next = nullptr;
    if (start < 0)
      next = next_sync_tag(from, end, &form_len);
    else if (!out.add_entry(start, from, end, &next, &form_len))
      return SUB_ERR_NOMEM;
    tag = next;
  }
  out.finish();
  return sub_parser_done(sub_cur().cue_count > 0, kNoCues);
}

extern const sub_format_desc sub_format_sami = {
    .name = "sami", .parse = sub_parse_sami, .messages = {kNoSync, kNoCues}, .extensions = {".smi", ".sami"}};
