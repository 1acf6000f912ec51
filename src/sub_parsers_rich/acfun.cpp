// AcFun JSON danmaku: objects whose "c" holds the comma-separated attributes
// (seconds, colour, mode, font size, then user and timestamp fields) and whose
// "m" holds the comment, usually in an array of arrays.
//
//     [[{"c":"12.5,16777215,1,25,guest,1315564729","m":"Hello"},
//       {"c":"29.8,16724889,5,25,guest,1315733928","m":"top line"}],
//      []]
//
// Danmaku are found wherever they stand down to a nesting depth of 4; each is
// a 3000 ms cue at its time (negative times start at 0), in document order.
#include "sub_parsers_rich/acfun.h"

#include <yyjson.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sub.h"
#include "sub_charset/decoders.h"
#include "sub_parsers_rich/danmaku.h"
#include "sub_util/format_desc.h"
#include "sub_util/memory.h"
#include "sub_util/numbers.h"
#include "sub_util/state.h"
#include "sub_util/strings.h"
#include "sub_util/utf8.h"
#include "sub_util/utf8_scan.h"

namespace {

// Failure messages.
constexpr char kInvalidJson[] = "Acfun: invalid JSON";
constexpr char kNoCues[] = "no Acfun danmaku";

// yyjson's own allocation, through the C allocator like its default one, with
// huge pages asked for on its large blocks: the document of a big file (a
// copy of the text and a value array) is otherwise mostly page faults. A
// failure is noted in the state: yyjson reports it only as a failed read,
// which is not invalid JSON.
void *noted(void *p, size_t size) {
  if (!p) sub_cur().out_of_memory = true;
  sub_advise_large_block(p, size);
  return p;
}
void *json_malloc(void *, size_t size) { return noted(malloc(size), size); }
void *json_realloc(void *, void *ptr, size_t, size_t size) { return noted(realloc(ptr, size), size); }
void json_free(void *, void *ptr) { free(ptr); }
const yyjson_alc kJsonAllocator = {json_malloc, json_realloc, json_free, nullptr};

constexpr int kMaxDepth = 4;
constexpr size_t kFieldsBufferSize = 512;

bool is_key(yyjson_val *key, char name) {
  return unsafe_yyjson_get_len(key) == 1 && unsafe_yyjson_get_str(key)[0] == name;
}

// "time,colour,mode,size".
constexpr sub_danmaku_field kFieldOrder[] = {sub_danmaku_field::time, sub_danmaku_field::colour,
                                             sub_danmaku_field::mode, sub_danmaku_field::size};

// Negative times start at 0; a string without fields is no danmaku.
bool started_at_or_after_zero(int fields, sub_danmaku *d) {
  if (d->start_ms < 0) d->start_ms = 0;
  return fields > 0;
}

}  // namespace

bool acfun_read_fields(std::string_view c, sub_danmaku *d) {
  c = c.substr(0, kFieldsBufferSize - 1);
  int fields = sub_danmaku_read_plain(c, kFieldOrder, std::size(kFieldOrder), d);
  return fields < 0 ? acfun_read_fields_general(c, d) : started_at_or_after_zero(fields, d);
}

bool acfun_read_fields_general(std::string_view c, sub_danmaku *d) {
  char buf[kFieldsBufferSize];
  c = c.substr(0, sizeof buf - 1);
  memcpy(buf, c.data(), c.size());
  buf[c.size()] = '\0';
  return started_at_or_after_zero(sub_danmaku_read_fields(buf, kFieldOrder, std::size(kFieldOrder), d), d);
}

size_t acfun_read_leading_fields(std::string_view text, sub_danmaku *d) {
  // The plain fields take far fewer than the 511 bytes of c that are read;
  // the bound holds this reading to the bytes the string's own sees.
  size_t used = sub_danmaku_read_plain_prefix<kFieldOrder[0], kFieldOrder[1], kFieldOrder[2], kFieldOrder[3]>(
      text.substr(0, kFieldsBufferSize - 1), d);
  if (used) started_at_or_after_zero(static_cast<int>(std::size(kFieldOrder)), d);
  return used;
}

namespace {

// The danmaku d with the comment m; 1 when its cue was added. The comment
// reads as a C string would: up to an escaped NUL, if any (only a string
// with escapes can hold one, as a raw control byte is no JSON).
int add_danmaku(const sub_danmaku &d, std::string_view m, bool escaped) {
  std::string_view text = escaped ? sub_view_cstr(m) : m;
  return sub_danmaku_add(d, text.data(), text.size()) >= 0 ? 1 : 0;
}

// The danmaku of an object whose first "c" and "m" are the strings c and m.
int add_danmaku(std::string_view c, std::string_view m, bool escaped = true) {
  sub_danmaku d;
  return acfun_read_fields(c, &d) ? add_danmaku(d, m, escaped) : 0;
}

}  // namespace

int acfun_add_from_obj(yyjson_val *value) {
  if (!yyjson_is_obj(value) || yyjson_obj_size(value) == 0) return 0;
  yyjson_val *c = nullptr, *m = nullptr;
  size_t i, count;
  yyjson_val *key, *member;
  yyjson_obj_foreach(value, i, count, key, member) {
    if (!c && is_key(key, 'c')) c = member;
    if (!m && is_key(key, 'm')) m = member;
  }
  if (!yyjson_is_str(c) || !yyjson_is_str(m)) return 0;
  return add_danmaku({unsafe_yyjson_get_str(c), unsafe_yyjson_get_len(c)},
                     {unsafe_yyjson_get_str(m), unsafe_yyjson_get_len(m)});
}

int acfun_walk(yyjson_val *value, int depth) {
  if (!value || depth > kMaxDepth) return 0;
  int added = 0;
  size_t i, count;
  if (yyjson_is_obj(value)) {
    added = acfun_add_from_obj(value);
    yyjson_val *key, *member;
    yyjson_obj_foreach(value, i, count, key, member) {
      if (yyjson_is_ctn(member)) added += acfun_walk(member, depth + 1);
    }
  } else if (yyjson_is_arr(value)) {
    yyjson_val *element;
    yyjson_arr_foreach(value, i, count, element) {
      if (yyjson_is_arr(element)) {
        added += acfun_walk(element, depth + 1);
      } else if (yyjson_is_obj(element)) {
        int found = acfun_add_from_obj(element);
        added += found ? found : acfun_walk(element, depth + 1);
      }
    }
  }
  return added;
}

namespace {

// Most files have one shape: arrays (of arrays) of flat objects whose values
// are strings, numbers or literals. That shape is read here straight from the
// text, held to the rules yyjson holds it to, and no document is built (it is
// several times the text, and slower to make than the danmaku themselves).
// Whatever the scan does not follow to the letter (an object that holds a
// container, an exponent or a long integer, a byte out of place) is
// declined: yyjson and the walk above then read the whole text and decide
// everything, invalid JSON included.
constexpr int kMaxIntegerDigits = 18;   // far from any double's overflow
constexpr int kMaxFractionDigits = 64;  // nor any underflow question

// The unescaped bytes of a string that holds escapes.
class scratch {
 public:
  ~scratch() { free(data_); }
  scratch() = default;
  scratch(const scratch &) = delete;
  scratch &operator=(const scratch &) = delete;

  void clear() { size_ = 0; }
  // False when the bytes could not be kept (noted as running out of memory).
  bool append(const char *s, size_t n) {
    if (n == 0) return true;
    if (n > cap_ - size_ && !grow(n)) return false;
    memcpy(data_ + size_, s, n);
    size_ += n;
    return true;
  }
  std::string_view view() const { return {data_, size_}; }

 private:
  bool grow(size_t n) {
    size_t cap = cap_ ? cap_ : 64;
    while (cap - size_ < n) cap *= 2;
    auto *p = static_cast<char *>(realloc(data_, cap));
    if (!p) {
      sub_cur().out_of_memory = true;
      return false;
    }
    data_ = p;
    cap_ = cap;
    return true;
  }
  char *data_ = nullptr;
  size_t size_ = 0, cap_ = 0;
};

bool is_json_blank(char ch) { return ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t'; }

// A byte a string holds as it stands, a character of its own: with
// multi_byte, a byte of a multi-byte sequence too (the text beyond is known
// to be strict UTF-8).
template <bool multi_byte>
bool is_plain_byte(char ch) {
  auto b = static_cast<unsigned char>(ch);
  return b >= 0x20 && (multi_byte || b < 0x80) && ch != '"' && ch != '\\';
}

// The first byte from p on that a string does not hold as it stands: its
// closing quote, a backslash, a control character, or (without multi_byte)
// the lead of a multi-byte sequence; end when there is none.
#if defined(__SSE2__)
// One bit for each byte of the 16 at p that plain_run_end stops at.
template <bool multi_byte>
uint32_t stop_bits(const char *p) {
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
  // Compared as signed bytes, 0x80 to 0xFF lie below the space too; an
  // unsigned minimum singles out the control bytes alone.
  __m128i low =
      multi_byte ? _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v) : _mm_cmplt_epi8(v, _mm_set1_epi8(' '));
  __m128i stop =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))), low);
  return static_cast<uint32_t>(_mm_movemask_epi8(stop));
}
#endif

template <bool multi_byte>
const char *plain_run_end(const char *p, const char *end) {
#if defined(__SSE2__)
  // Two blocks a step: most strings end within 32 bytes.
  for (; end - p >= 32; p += 32) {
    uint32_t hit = stop_bits<multi_byte>(p) | stop_bits<multi_byte>(p + 16) << 16;
    if (hit) return p + __builtin_ctz(hit);
  }
  if (end - p >= 16) {
    if (uint32_t hit = stop_bits<multi_byte>(p)) return p + __builtin_ctz(hit);
    p += 16;
  }
#endif
  while (p < end && is_plain_byte<multi_byte>(*p)) p++;
  return p;
}

int hex_value(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

class shape_scan {
 public:
  // A text the decoder found strict is not checked again.
  shape_scan(const char *text, size_t len)
      : p_(text), end_(text + len), rest_is_utf8_(sub_text_known_strict_utf8(text, len)) {}

  // The danmaku added, or -1 when the text is declined.
  int run() {
    skip_blanks();
    bool read = at('[') ? arrays() : at('{') && object(true);
    if (!read) return -1;
    skip_blanks();
    return p_ == end_ ? added_ : -1;
  }

 private:
  bool at(char ch) const { return p_ < end_ && *p_ == ch; }
  template <size_t n>
  bool follows(const char (&bytes)[n]) const {
    return static_cast<size_t>(end_ - p_) >= n - 1 && memcmp(p_, bytes, n - 1) == 0;
  }
  void skip_blanks() {
    while (p_ < end_ && is_json_blank(*p_)) p_++;
  }
  // After a member or an element: a comma and what follows it (true), or
  // the closing bracket (false, *closed set); anything else declines.
  bool next_item(char close, bool *closed) {
    skip_blanks();
    *closed = at(close);
    if (*closed || !at(',')) return false;
    p_++;
    skip_blanks();
    return true;
  }

  // p_ at '['. Arrays nest only in arrays here (an object holding a
  // container is declined), so a count of the open ones is all the scan
  // keeps of them, however deep they go. Objects are danmaku candidates in
  // arrays down to kMaxDepth, as acfun_walk takes them.
  bool arrays() {
    size_t open = 0;
    bool opened = false;  // p_ is just inside an opening bracket
    for (;;) {
      if (at('[')) {
        p_++;
        open++;
        opened = true;
        skip_blanks();
        continue;
      }
      if (!(opened && at(']'))) {
        bool read = at('{') ? object(open - 1 <= static_cast<size_t>(kMaxDepth)) : scalar();
        if (!read) return false;
        skip_blanks();
      }
      opened = false;
      // Closing brackets up to a comma, or the end of the outermost array.
      while (!at(',')) {
        if (!at(']')) return false;
        p_++;
        if (--open == 0) return true;
        skip_blanks();
      }
      p_++;
      skip_blanks();
    }
  }

  // p_ at '{'. A flat object; a candidate adds its danmaku when its first
  // "c" and first "m" are both strings.
  bool object(bool candidate) {
    p_++;
    enum class member : uint8_t { absent, string, other };
    member c_kind = member::absent, m_kind = member::absent;
    std::string_view c, m;
    sub_danmaku d;
    size_t leading_fields = 0;  // the bytes of c's fields, when read ahead
    bool closed;
    // Most objects begin {"c":"...","m":"..." with no blanks: those two
    // members are taken by their bytes, whatever follows as in any object.
    // The fields that begin c are read first, and its scan for the closing
    // quote goes on where they end: their bytes are plain.
    if (follows(R"("c":")")) {
      p_ += 4;
      leading_fields = acfun_read_leading_fields({p_ + 1, static_cast<size_t>(end_ - p_ - 1)}, &d);
      if (!string(&c_, &c, leading_fields)) return false;
      c_kind = member::string;
      if (follows(R"(,"m":")")) {
        p_ += 5;
        if (!string(&m_, &m)) return false;
        m_kind = member::string;
      }
      if (!next_item('}', &closed) && !closed) return false;
    } else {
      skip_blanks();
      closed = at('}');
    }
    while (!closed) {
      std::string_view key, value;
      if (!at('"') || !key_string(&key)) return false;
      bool is_c = c_kind == member::absent && key.size() == 1 && key[0] == 'c';
      bool is_m = m_kind == member::absent && key.size() == 1 && key[0] == 'm';
      skip_blanks();
      if (!at(':')) return false;
      p_++;
      skip_blanks();
      member kind = at('"') ? member::string : member::other;
      bool read = kind == member::string ? string(is_c ? &c_ : is_m ? &m_ : nullptr, &value) : scalar();
      if (!read) return false;
      if (is_c) {
        c_kind = kind;
        c = value;
      }
      if (is_m) {
        m_kind = kind;
        m = value;
      }
      if (!next_item('}', &closed) && !closed) return false;
    }
    p_++;
    // An escaped string is the unescaped form in the scratch buffer.
    if (candidate && c_kind == member::string && m_kind == member::string) {
      bool m_escaped = m.data() == m_.view().data();
      added_ += leading_fields ? add_danmaku(d, m, m_escaped) : add_danmaku(c, m, m_escaped);
    }
    return true;
  }

  // p_ at the opening quote of a key. Most are one plain byte ("c", "m"),
  // taken without the string scan.
  bool key_string(std::string_view *key) {
    if (end_ - p_ >= 3 && p_[2] == '"' && is_plain_byte<false>(p_[1])) {
      *key = {p_ + 1, 1};
      p_ += 3;
      return true;
    }
    return string(&key_, key);
  }

  // A string, number or literal; containers are declined here.
  bool scalar() {
    if (at('"')) {
      std::string_view ignored;
      return string(nullptr, &ignored);
    }
    return literal("true") || literal("false") || literal("null") || number();
  }
  bool literal(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() || memcmp(p_, word.data(), word.size()) != 0) return false;
    p_ += word.size();
    return true;
  }
  // "-", an integer without leading zeros, a fraction; no exponent.
  bool number() {
    const char *p = p_;
    if (p < end_ && *p == '-') p++;
    const char *digits = p;
    while (p < end_ && sub_is_digit(static_cast<unsigned char>(*p))) p++;
    if (p == digits || p - digits > kMaxIntegerDigits || (*digits == '0' && p - digits > 1)) return false;
    if (p < end_ && *p == '.') {
      digits = ++p;
      while (p < end_ && sub_is_digit(static_cast<unsigned char>(*p))) p++;
      if (p == digits || p - digits > kMaxFractionDigits) return false;
    }
    if (p < end_ && (*p == 'e' || *p == 'E')) return false;
    p_ = p;
    return true;
  }

  // p_ at the opening quote. *value is the string: the text's own bytes, or
  // when it has escapes, their unescaped form in *out (left alone when out
  // is null: only checked). Its first plain bytes (known to be plain
  // characters) are not scanned again.
  bool string(scratch *out, std::string_view *value, size_t plain = 0) {
    const char *begin = ++p_, *run = p_;
    p_ += plain;
    bool escaped = false;
    for (;;) {
      p_ = rest_is_utf8_ ? plain_run_end<true>(p_, end_) : plain_run_end<false>(p_, end_);
      if (p_ == end_) return false;
      auto ch = static_cast<unsigned char>(*p_);
      if (ch == '"') break;
      if (ch >= 0x80) {
        // The first multi-byte sequence of the text: the rest of the text
        // is checked at once. Strict, and every sequence of every string
        // from here on is as yyjson takes it; not strict, and the scan
        // would decline at the first ill-formed byte anyway, in a string or
        // out of place.
        if (!sub_utf8_valid(reinterpret_cast<const unsigned char *>(p_), static_cast<size_t>(end_ - p_))) return false;
        rest_is_utf8_ = true;
        continue;
      }
      if (ch != '\\') return false;  // a control character
      if (out && !escaped) out->clear();
      if (out && !out->append(run, static_cast<size_t>(p_ - run))) return false;
      escaped = true;
      if (!escape(out)) return false;
      run = p_;
    }
    *value = {begin, static_cast<size_t>(p_ - begin)};
    if (out && escaped) {
      if (!out->append(run, static_cast<size_t>(p_ - run))) return false;
      *value = out->view();
    }
    p_++;
    return true;
  }
  // p_ at a backslash.
  bool escape(scratch *out) {
    if (end_ - p_ < 2) return false;
    char ch = p_[1];
    p_ += 2;
    static constexpr char kNamed[] = "\"\"\\\\//b\bf\fn\nr\rt\t";
    for (size_t i = 0; i + 1 < sizeof kNamed; i += 2)
      if (ch == kNamed[i]) return !out || out->append(&kNamed[i + 1], 1);
    return ch == 'u' && unicode_escape(out);
  }
  // p_ after "\u": a code point, or a surrogate pair in two escapes.
  bool unicode_escape(scratch *out) {
    uint32_t cp;
    if (!hex4(&cp) || (cp >= 0xDC00 && cp <= 0xDFFF)) return false;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      uint32_t low;
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
      p_ += 2;
      if (!hex4(&low) || low < 0xDC00 || low > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    char utf8[4];
    return !out || out->append(utf8, sub_put_utf8(utf8, cp));
  }
  bool hex4(uint32_t *cp) {
    if (end_ - p_ < 4) return false;
    *cp = 0;
    for (int i = 0; i < 4; i++) {
      int v = hex_value(p_[i]);
      if (v < 0) return false;
      *cp = *cp << 4 | static_cast<uint32_t>(v);
    }
    p_ += 4;
    return true;
  }

  const char *p_, *end_;
  bool rest_is_utf8_;  // the bytes from the first sequence on are strict UTF-8
  int added_ = 0;
  scratch key_, c_, m_;
};

}  // namespace

int acfun_scan(const char *text, size_t text_len) { return shape_scan(text, text_len).run(); }

namespace {

// Puts back the closing quote of every comment the scan stored as it stands
// in the text: the byte its NUL was written over.
void put_back_closing_quotes() {
  const sub_state &st = sub_cur();
  const uintptr_t base = reinterpret_cast<uintptr_t>(st.text);
  for (int i = 0; i < st.cue_count; i++) {
    const sub_strlist &lines = st.cues[i].lines;
    for (int j = 0; j < lines.count; j++) {
      uintptr_t at = reinterpret_cast<uintptr_t>(lines.items[j].text) - base;
      if (at < st.text_len) st.text[at + lines.items[j].len] = '"';
    }
  }
}

// The scan, with each comment that stands unescaped in the text ended by its
// NUL as it is stored, over its closing quote, while those bytes are in
// cache: the scan only goes forward and never reads a string again once past
// it. A declined text is read again from the start by yyjson, so the quotes
// go back first; that is rare, and costs one walk over the cues stored.
int scan_ending_comments(const char *text, size_t text_len) {
  int scanned;
  {
    sub_views_end_as_stored nul_as_stored;
    scanned = acfun_scan(text, text_len);
  }
  if (scanned < 0) put_back_closing_quotes();
  return scanned;
}

// The usual shape is scanned; the rest goes to yyjson. Its two reads accept
// exactly the same documents; in place, the document holds no copy of the
// text. Whatever the scan declined is in the text as it was.
int parse_document(char *text, size_t text_len, yyjson_read_flag flags) {
  int scanned = scan_ending_comments(text, text_len);
  if (scanned >= 0) return sub_parser_done(scanned > 0, kNoCues);
  if (sub_cur().out_of_memory) return SUB_ERR_NOMEM;
  sub_cues_discard();
  yyjson_doc *doc = yyjson_read_opts(text, text_len, flags, &kJsonAllocator, nullptr);
  if (!doc) return sub_parser_failed(kInvalidJson);
  int added = acfun_walk(yyjson_doc_get_root(doc), 0);
  yyjson_doc_free(doc);
  return sub_parser_done(added > 0, kNoCues);
}

}  // namespace

int sub_parse_acfun(const char *text, size_t text_len) {
  // Without the in-place flag yyjson only reads the text.
  return parse_document(const_cast<char *>(text), text_len, 0);
}

int sub_parse_acfun_in_place(char *text, size_t text_len) {
  // The decoded text is padded as in-place reading needs.
  static_assert(SUB_TEXT_PADDING >= YYJSON_PADDING_SIZE);
  return parse_document(text, text_len, YYJSON_READ_INSITU);
}

extern const sub_format_desc sub_format_acfun = {
    .name = "acfun",
    .parse = sub_parse_acfun,
    .messages = {kInvalidJson, kNoCues},
    .extensions = {".json"},
    .parse_in_place = sub_parse_acfun_in_place,
};
