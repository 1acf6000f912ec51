// The result document, written straight from the cue store into one buffer.
//
// The text is exactly what yyjson's writer makes of the equivalent mutable
// document with no flags (minified, non-ASCII kept, only what JSON requires
// escaped, numbers in yyjson's own shortest form, written by yyjson), which a
// test checks against yyjson itself. Building that tree first would cost
// nine nodes per cue, several times the size of the text for a large file.
#include "sub_util/json.h"

#include <yyjson.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "sub_util/json_escape.h"
#include "sub_util/memory.h"
#include "sub_util/state.h"

#if YYJSON_VERSION_HEX < 0x000A00
#error "libsub needs yyjson 0.10 or later"
#endif

namespace {

// The number of decimal digits of u: the bit length times log10(2) (1233 /
// 4096) is the digit count or one more than it, which one comparison tells.
unsigned digit_count(uint32_t u) {
  static constexpr uint32_t kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
  uint32_t v = u | 1;  // as many digits as u, and a bit length for 0
  unsigned guess = static_cast<unsigned>(32 - __builtin_clz(v)) * 1233 >> 12;
  return guess + (v >= kPowers[guess]);
}

unsigned decimal_length(uint32_t u) { return digit_count(u); }
unsigned decimal_length(int32_t v) { return (v < 0) + digit_count(v < 0 ? 0 - static_cast<uint32_t>(v) : v); }

constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; i++) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

void put_pair(char *at, uint32_t pair) { memcpy(at, &kDigitPairs[2 * pair], 2); }

// u in decimal; returns its end. Below 10^8 (every time in milliseconds up
// to 27 hours), all eight digits are made with their leading zeros, with no
// division waiting on another, and the wanted ones stored at once: 8 bytes
// are written, which room for 11 holds. Above, the digits past the first
// eight are put in front.
[[gnu::always_inline]] inline char *put_decimal(char *d, uint32_t u) {
  unsigned n = digit_count(u);
  char *end = d + n;
  if (n > 8) {
    uint32_t high = u / 100000000;
    u %= 100000000;
    if (high >= 10)
      put_pair(d, high);
    else
      *d = static_cast<char>('0' + high);
    d += n - 8;
    n = 8;
  }
  uint32_t upper = u / 10000, lower = u % 10000;
  char eight[8];
  put_pair(eight, upper / 100);
  put_pair(eight + 2, upper % 100);
  put_pair(eight + 4, lower / 100);
  put_pair(eight + 6, lower % 100);
  uint64_t digits;
  memcpy(&digits, eight, 8);
  // The leading zeros are the first bytes in memory: the lowest on a
  // little-endian machine, the highest on a big-endian one.
  if constexpr (std::endian::native == std::endian::little)
    digits >>= 8 * (8 - n);
  else
    digits <<= 8 * (8 - n);
  memcpy(d, &digits, 8);
  return end;
}

char *put_decimal(char *d, int32_t v) {
  if (v >= 0) return put_decimal(d, static_cast<uint32_t>(v));
  *d = '-';
  return put_decimal(d + 1, 0 - static_cast<uint32_t>(v));
}

class output_text {
 public:
  // Writes into the given block of cap bytes (null when there is none),
  // which it then owns.
  output_text(char *block, size_t cap) : data_(block), cap_(cap) {}
  output_text(const output_text &) = delete;
  output_text &operator=(const output_text &) = delete;
  ~output_text() { free(data_); }

  // A block of at least n bytes before anything is written: the given one
  // when it is that large, else a new one (the old holds nothing to keep,
  // so it is not copied). False when memory ran out.
  bool start(size_t n) {
    if (n <= cap_) return true;
    free(data_);
    data_ = nullptr;
    cap_ = 0;
    return grow(n);
  }
  // Room for n more bytes and a NUL; false when memory ran out.
  bool room(size_t n) { return len_ + n < cap_ || grow(len_ + n + 1); }
  void put(const char *s, size_t n) {
    memcpy(data_ + len_, s, n);
    len_ += n;
  }
  void put(char c) { data_[len_++] = c; }
  // Where the text ends, for writing into room made beforehand; set_end
  // then counts what was written.
  char *end() { return data_ + len_; }
  void set_end(char *p) { len_ = static_cast<size_t>(p - data_); }
  bool append(const char *s, size_t n) {
    if (!room(n)) return false;
    put(s, n);
    return true;
  }
  template <size_t N>
  bool append(const char (&literal)[N]) {
    return append(literal, N - 1);
  }
  // Writes an integer into room made beforehand (at most 11 bytes).
  void put_int(int32_t v) { len_ = static_cast<size_t>(put_decimal(data_ + len_, v) - data_); }
  void put_int(uint32_t v) { len_ = static_cast<size_t>(put_decimal(data_ + len_, v) - data_); }
  // The text, NUL-terminated, and the size of its block, which goes to the
  // caller. A block much larger than the text is cut to its size; one only a
  // little larger is left as it is, since cutting it costs a copy or a
  // remapping, and the next document written into it may need the room.
  char *release(size_t *len, size_t *cap) {
    data_[len_] = '\0';
    if (cap_ - len_ > len_ / 8 + kFirstBlock) {
      if (char *p = static_cast<char *>(realloc(data_, len_ + 1))) {
        data_ = p;
        cap_ = len_ + 1;
      }
    }
    char *p = data_;
    data_ = nullptr;
    *len = len_;
    *cap = cap_;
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

// A cue line may be read this far past its end: a copy is followed by the
// arena's slack, a view of the decoded text by the rest of the text and the
// zeros that pad it.
static_assert(SUB_ARENA_SLACK >= 15 && SUB_TEXT_PADDING >= 15);
constexpr size_t kLineSlack = 15;

// Lines longer than this go in pieces of this size.
constexpr size_t kPiece = 4096;

// A line, quoted, into room made for sub_json_escape_room(n) + 2 bytes.
void put_string(output_text &out, const char *s, size_t n) {
  out.put('"');
  out.set_end(sub_json_escape(out.end(), s, n, n + kLineSlack));
  out.put('"');
}

// A long line, escaped piece by piece, room made for each piece rather than
// for the worst case of the whole line. A piece ends before
// a byte that cannot continue a sequence begun before it (one that is no
// continuation byte, or the fourth continuation byte in a row), so that it is
// escaped as it would be in the whole line.
bool append_string(output_text &out, const char *str, size_t n) {
  const auto *s = reinterpret_cast<const unsigned char *>(str);
  if (!out.append("\"", 1)) return false;
  for (size_t i = 0; i < n;) {
    size_t stop = n;
    if (n - i > kPiece) {
      stop = i + kPiece;
      size_t back = 0;
      while (back < 3 && (s[stop - back] & 0xC0) == 0x80) back++;
      if ((s[stop - back] & 0xC0) != 0x80) stop -= back;
    }
    if (!out.room(sub_json_escape_room(stop - i))) return false;
    out.set_end(sub_json_escape(out.end(), str + i, stop - i, n - i + kLineSlack));
    i = stop;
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

// The cue's members around its lines. Room is made for the longest form of
// the fixed parts, and with each line for its worst case, unless the line is
// long enough to go in pieces.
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
    const sub_line &line = cue.lines.items[i];
    size_t n = line.len;
    if (n <= kPiece) {
      if (!out.room(sub_json_escape_room(n) + sizeof(R"(,"")") + kFixed)) return false;
      if (i) out.put(',');
      put_string(out, line.text, n);
    } else if ((i && !out.append(",", 1)) || !append_string(out, line.text, n) || !out.room(kFixed)) {
      return false;
    }
  }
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

// The document's length if no character needs an escape or a replacement
// and every font size is written as "25.0", which holds for most documents:
// their first block is that long and a little more, so that it is neither
// grown (a copy of all written so far) nor cut.
size_t plain_length(const sub_state &st, size_t name_len) {
  size_t n = sizeof(R"({"format":"","cues":[]})") - 1 + name_len;
  for (int i = 0; i < st.cue_count; i++) {
    const sub_cue &cue = st.cues[i];
    n += sizeof(R"({"start":,"end":,"lines":[]},)") - 1 + decimal_length(cue.start_ms) + decimal_length(cue.end_ms);
    for (int k = 0; k < cue.lines.count; k++) n += cue.lines.items[k].len + sizeof(R"("",)") - 1;
    if (cue.is_danmu)
      n += sizeof(R"(,"danmu":true,"mode":,"color":,"fontsize":25.0)") - 1 + decimal_length(cue.danmu_mode) +
           decimal_length(cue.danmu_color);
  }
  return n;
}

}  // namespace

int sub_build_json(sub_state &st, const char *format_name) {
  sub_state_keep_json_block(st);
  output_text out(st.json_spare, st.json_spare_cap);
  st.json_spare = nullptr;
  st.json_spare_cap = 0;
  size_t name_len = strlen(format_name);
  size_t plain = plain_length(st, name_len);
  real_writer reals;
  bool ok = out.start(plain + plain / 32 + 64) && out.append("{\"format\":") && out.append("\"", 1) &&
            out.append(format_name, name_len) && out.append("\",\"cues\":[");
  for (int i = 0; ok && i < st.cue_count; i++)
    ok = (i == 0 || out.append(",", 1)) && append_cue(out, reals, st.cues[i]);
  if (!ok || !out.append("]}")) return -1;
  st.result_json = out.release(&st.result_json_len, &st.result_json_cap);
  return 0;
}
