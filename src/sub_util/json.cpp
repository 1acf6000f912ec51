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

#include "sub.h"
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

  bool reserve(size_t want) {
    if (want <= cap_) return true;
    auto *p = static_cast<char *>(realloc(data_, want));
    if (!p) return false;
    data_ = p;
    cap_ = want;
    sub_advise_large_block(p, want);
    return true;
  }
  // Room for n more bytes and a NUL; false when memory ran out.
  bool room(size_t n) { return len_ + n < cap_ || reserve((len_ + n + 1) * 2); }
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
  template <typename Int>
  bool append_int(Int v) {
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    return append(buf, static_cast<size_t>(end - buf));
  }
  char *release() {
    data_[len_] = '\0';
    char *p = data_;
    data_ = nullptr;
    return p;
  }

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

// A string in one pass: plain runs copied, escapes written, multi-byte
// sequences checked, and each ill-formed sequence written as U+FFFD (the
// store keeps the original bytes; JSON text must be valid UTF-8).
bool append_string(output_text &out, const char *str, size_t n) {
  const auto *s = reinterpret_cast<const unsigned char *>(str);
  // Room for the worst case (every byte a six-byte escape) and for the
  // 16-byte stores below, which may write past what they keep.
  if (!out.room(6 * n + 2 + 16)) return false;
  out.put('"');
  size_t i = 0;
  while (i < n) {
#if defined(__SSE2__)
    if (n - i >= 16) {
      // Printable ASCII other than '"' and '\\' is copied 16 bytes at a time;
      // bytes from 0x80 up compare below the space as signed values.
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
      out.put_16(v);
      __m128i special = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                                  _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
      int mask = _mm_movemask_epi8(special);
      size_t plain = mask ? static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask))) : 16;
      out.advance(plain);
      i += plain;
      if (plain == 16) continue;
    }
#endif
    unsigned char c = s[i];
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      out.put(static_cast<char>(c));
      i++;
    } else if (c < 0x80) {
      put_escape(out, c);
      i++;
    } else {
      size_t bad = 0;
      size_t len = sub_utf8_sequence(s + i, n - i, &bad);
      if (len) {
        out.put(str + i, len);
        i += len;
      } else {
        out.put("\xEF\xBF\xBD", 3);
        i += bad;
      }
    }
  }
  out.put('"');
  return true;
}

// The font size in yyjson's shortest form that reads back as the same double
// ("25.0", "25.200000762939453"); a NaN or infinity, which JSON cannot hold,
// as null.
bool append_real(output_text &out, double v) {
  if (!std::isfinite(v)) return out.append("null");
  yyjson_mut_val val;
  yyjson_mut_set_real(&val, v);
  char buf[40];
  char *end = yyjson_mut_write_number(&val, buf);
  return end ? out.append(buf, static_cast<size_t>(end - buf)) : out.append("null");
}

bool append_cue(output_text &out, const sub_cue &cue) {
  bool ok = out.append("{\"start\":") && out.append_int(cue.start_ms) && out.append(",\"end\":") &&
            out.append_int(cue.end_ms) && out.append(",\"lines\":[");
  for (int i = 0; ok && i < cue.lines.count; i++) {
    const char *line = cue.lines.items[i];
    ok = (i == 0 || out.append(",", 1)) && append_string(out, line, sub_strlist_len(line));
  }
  ok = ok && out.append("]");
  if (ok && cue.is_danmu) {
    ok = out.append(",\"danmu\":true,\"mode\":") && out.append_int(cue.danmu_mode) && out.append(",\"color\":") &&
         out.append_int(cue.danmu_color) && out.append(",\"fontsize\":") &&
         append_real(out, static_cast<double>(cue.danmu_fontsize));
  }
  return ok && out.append("}");
}

// More than the document needs when few lines need escapes (the arena holds
// every line and more), so that the text is allocated once: growing a buffer
// of many megabytes means copying it. Pages never written cost nothing.
size_t estimated_size() {
  constexpr size_t kCue = sizeof(R"({"start":-2147483648,"end":-2147483648,"lines":[]},)");
  constexpr size_t kDanmaku = sizeof(R"(,"danmu":true,"mode":-2147483648,"color":4294967295,"fontsize":)") + 24;
  return 64 + g_sub.arena.total + static_cast<size_t>(g_sub.cue_count) * (kCue + kDanmaku);
}

}  // namespace

int sub_build_json() {
  free(g_sub.result_json);
  g_sub.result_json = nullptr;

  output_text out;
  bool ok = out.reserve(estimated_size()) && out.append("{\"format\":") &&
            append_string(out, sub_format_name(g_sub.detected_format), strlen(sub_format_name(g_sub.detected_format))) &&
            out.append(",\"cues\":[");
  for (int i = 0; ok && i < g_sub.cue_count; i++) ok = (i == 0 || out.append(",", 1)) && append_cue(out, g_sub.cues[i]);
  if (!ok || !out.append("]}")) return -1;
  g_sub.result_json = out.release();
  return 0;
}
