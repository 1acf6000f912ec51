// The result document, written straight from the cue store into one buffer.
//
// The text is exactly what yyjson's writer makes of the equivalent mutable
// document with no flags (minified, non-ASCII kept, only what JSON requires
// escaped, numbers in yyjson's own shortest form, written by yyjson), which a
// test checks against yyjson itself. Building that tree first would cost
// nine nodes per cue, several times the size of the text for a large file.
#include "sub_util/json.h"

#include <yyjson.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "sub_util/memory.h"
#include "sub_util/state.h"
#include "sub_util/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if YYJSON_VERSION_HEX < 0x000A00
#error "libsub needs yyjson 0.10 or later"
#endif

namespace {

class output_text {
 public:
  ~output_text() { free(data_); }

  // Room for n more bytes and a NUL; false when memory ran out.
  bool room(size_t n) { return len_ + n < cap_ || grow(len_ + n + 1); }
  void put(const char *s, size_t n) {
    memcpy(data_ + len_, s, n);
    len_ += n;
  }
  void put(char c) { data_[len_++] = c; }
#if defined(__SSE2__)
  // Stores 16 bytes at the end without counting them (see advance).
  void put_16(__m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(data_ + len_), v); }
  void advance(size_t n) { len_ += n; }
#endif
  bool append(const char *s, size_t n) {
    if (!room(n)) return false;
    put(s, n);
    return true;
  }
  template <size_t N>
  bool append(const char (&literal)[N]) {
    return append(literal, N - 1);
  }
  // Writes an integer into room made beforehand (at most 20 bytes).
  template <typename Int>
  void put_int(Int v) {
    len_ = static_cast<size_t>(std::to_chars(data_ + len_, data_ + cap_, v).ptr - data_);
  }
  // The text, NUL-terminated, in a block cut to its size; the writer
  // keeps nothing.
  char *release(size_t *len) {
    data_[len_] = '\0';
    char *p = static_cast<char *>(realloc(data_, len_ + 1));
    if (!p) p = data_;
    data_ = nullptr;
    *len = len_;
    return p;
  }

 private:
  // Grows by half again, or by less when that much is not to be had: the
  // block never needs to be much larger than the text, so a document that
  // fits in memory is written.
  bool grow(size_t need) {
    size_t want = cap_ + cap_ / 2;
    if (want < need) want = need;
    if (want < kFirstBlock) want = kFirstBlock;
    char *p;
    // Less and less beyond the need, down to none, until a block is had.
    for (size_t extra = want - need;; extra /= 2) {
      p = static_cast<char *>(realloc(data_, want = need + extra));
      if (p || extra == 0) break;
    }
    if (!p) return false;
    data_ = p;
    cap_ = want;
    sub_advise_large_block(p, want);
    return true;
  }

  static constexpr size_t kFirstBlock = 4096;

 private:
  char *data_ = nullptr;
  size_t len_ = 0, cap_ = 0;
};

// One escaped character, in yyjson's spelling: the short forms where JSON has
// them, else \u00XX with upper-case hex digits.
void put_escape(output_text &out, unsigned char c) {
  static const char kHex[] = "0123456789ABCDEF";
  out.put('\\');
  switch (c) {
    case '"': out.put('"'); return;
    case '\\': out.put('\\'); return;
    case '\b': out.put('b'); return;
    case '\t': out.put('t'); return;
    case '\n': out.put('n'); return;
    case '\f': out.put('f'); return;
    case '\r': out.put('r'); return;
    default:
      out.put("u00", 3);
      out.put(kHex[c >> 4]);
      out.put(kHex[c & 15]);
  }
}

// Bytes from i up to stop of the n-byte string s in one pass: plain runs
// copied, escapes written, multi-byte sequences checked, and each ill-formed
// sequence written as U+FFFD (the store keeps the original bytes; JSON text
// must be valid UTF-8). A sequence may run up to three bytes past stop.
// Returns where it stopped.
size_t append_piece(output_text &out, const unsigned char *s, size_t i, size_t stop, size_t n) {
  const char *str = reinterpret_cast<const char *>(s);
  while (i < stop) {
#if defined(__SSE2__)
    // Printable ASCII other than '"' and '\\' is copied 16 bytes at a time;
    // bytes from 0x80 up compare below the space as signed values. A bit
    // past the piece stops the run there.
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
    out.put_16(v);
    __m128i special =
        _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)),
                     _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
    unsigned end_bit = stop - i < 16 ? 1u << (stop - i) : 1u << 16;
    size_t plain = static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(_mm_movemask_epi8(special)) | end_bit));
    out.advance(plain);
    i += plain;
    if (i == stop) break;
    if (plain == 16) continue;
#endif
    unsigned char c = s[i];
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      out.put(static_cast<char>(c));
      i++;
    } else if (c < 0x80) {
      put_escape(out, c);
      i++;
    } else {
      // A run of multi-byte sequences (text in other scripts) is checked
      // sequence by sequence and copied at once.
      size_t run = i;
      while (i < stop && s[i] >= 0x80) {
        size_t bad = 0;
        size_t len = sub_utf8_sequence(s + i, n - i, &bad);
        if (len) {
          i += len;
          continue;
        }
        out.put(str + run, i - run);
        out.put("\xEF\xBF\xBD", 3);
        i += bad;
        run = i;
      }
      out.put(str + run, i - run);
    }
  }
  return i;
}

// A string, escaped piece by piece: room is made for the worst case of one
// piece (every byte a six-byte escape, a sequence running past its end, the
// 16-byte stores, which may write past what they keep), never for the worst
// case of a whole long line. The string lives in the store's arena, whose
// slack lets it be read 16 bytes at a time past its end.
bool append_string(output_text &out, const char *str, size_t n) {
  constexpr size_t kPiece = 4096;
  const auto *s = reinterpret_cast<const unsigned char *>(str);
  if (!out.append("\"", 1)) return false;
  for (size_t i = 0; i < n;) {
    size_t stop = n - i < kPiece ? n : i + kPiece;
    if (!out.room(6 * (stop - i) + 3 + 16)) return false;
    i = append_piece(out, s, i, stop, n);
  }
  return out.append("\"", 1);
}

// Font sizes in yyjson's shortest form that reads back as the same double
// ("25.0", "25.200000762939453"); a NaN or infinity, which JSON cannot hold,
// as null. Danmaku files repeat a handful of sizes, so the last one written
// is kept.
class real_writer {
 public:
  bool append(output_text &out, float size) {
    if (!valid_ || memcmp(&size, &last_, sizeof size) != 0) format(size);
    return out.append(text_, len_);
  }

 private:
  void format(float size) {
    double v = static_cast<double>(size);
    char *end = nullptr;
    if (std::isfinite(v)) {
      yyjson_mut_val val;
      yyjson_mut_set_real(&val, v);
      end = yyjson_mut_write_number(&val, text_);
    }
    if (!end) {
      memcpy(text_, "null", 4);
      end = text_ + 4;
    }
    len_ = static_cast<size_t>(end - text_);
    last_ = size;
    valid_ = true;
  }

  char text_[40];
  size_t len_ = 0;
  float last_ = 0;
  bool valid_ = false;
};

template <size_t N>
void put_literal(output_text &out, const char (&literal)[N]) {
  out.put(literal, N - 1);
}

// The cue's members around its lines; room is made once for the longest
// form of the fixed parts.
bool append_cue(output_text &out, real_writer &reals, const sub_cue &cue) {
  constexpr size_t kFixed = sizeof(R"({"start":-2147483648,"end":-2147483648,"lines":[)") +
                            sizeof(R"(],"danmu":true,"mode":-2147483648,"color":4294967295,"fontsize":})");
  if (!out.room(kFixed)) return false;
  put_literal(out, "{\"start\":");
  out.put_int(cue.start_ms);
  put_literal(out, ",\"end\":");
  out.put_int(cue.end_ms);
  put_literal(out, ",\"lines\":[");
  for (int i = 0; i < cue.lines.count; i++) {
    const char *line = cue.lines.items[i];
    if (i && !out.append(",", 1)) return false;
    if (!append_string(out, line, sub_strlist_len(line))) return false;
  }
  if (!out.room(kFixed)) return false;
  out.put(']');
  if (cue.is_danmu) {
    put_literal(out, ",\"danmu\":true,\"mode\":");
    out.put_int(cue.danmu_mode);
    put_literal(out, ",\"color\":");
    out.put_int(cue.danmu_color);
    put_literal(out, ",\"fontsize\":");
    if (!reals.append(out, cue.danmu_fontsize)) return false;
  }
  return out.append("}", 1);
}

}  // namespace

int sub_build_json(sub_state &st, const char *format_name) {
  free(st.result_json);
  st.result_json = nullptr;
  st.result_json_len = 0;

  output_text out;
  real_writer reals;
  bool ok = out.append("{\"format\":") && out.append("\"", 1) && out.append(format_name, strlen(format_name)) &&
            out.append("\",\"cues\":[");
  for (int i = 0; ok && i < st.cue_count; i++)
    ok = (i == 0 || out.append(",", 1)) && append_cue(out, reals, st.cues[i]);
  if (!ok || !out.append("]}")) return -1;
  st.result_json = out.release(&st.result_json_len);
  return 0;
}
