// The result document, written straight from the cue store into one buffer.
//
// The text is exactly what yyjson's writer makes of the equivalent mutable
// document with no flags (minified, non-ASCII kept, only what JSON requires
// escaped, numbers in yyjson's own shortest form, written by yyjson), which a
// test checks against yyjson itself. Building that tree first would cost
// nine nodes per cue, several times the size of the text for a large file.
#include "sub_util/json.h"

#include <yyjson.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sub_util/json_escape.h"
#include "sub_util/memory.h"
#include "sub_util/state.h"

#if YYJSON_VERSION_HEX < 0x000A00
#error "libsub needs yyjson 0.10 or later"
#endif

namespace {

constexpr uint32_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// The number of decimal digits of u: the bit length times log10(2) (1233 /
// 4096) is the digit count or one more than it, which one comparison tells.
unsigned digit_count(uint32_t u) {
  uint32_t v = u | 1;  // as many digits as u, and a bit length for 0
  unsigned guess = static_cast<unsigned>(32 - __builtin_clz(v)) * 1233 >> 12;
  return guess + (v >= kPowersOfTen[guess]);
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

// The eight decimal digits of u (below 10^8, leading zeros kept) as
// characters, the first in the lowest byte: the halves of four digits, the
// pairs in each half and the digits in each pair split in one step each, all
// lanes at once with multiplications that stand for the exact divisions
// below 10^4 (x * 10486 >> 20 is x / 100) and below 100 (x * 103 >> 10 is
// x / 10), no lane reaching into the next.
uint64_t eight_digits(uint32_t u) {
  uint64_t halves = u / 10000 | uint64_t{u % 10000} << 32;
  uint64_t hundreds = (halves * 10486 >> 20) & 0x0000007F0000007F;
  uint64_t pairs = hundreds | (halves - 100 * hundreds) << 16;
  uint64_t tens = (pairs * 103 >> 10) & 0x000F000F000F000F;
  uint64_t digits = tens | (pairs - 10 * tens) << 8;
  return digits | 0x3030303030303030;
}

// The eight digits of a and of b (each below 10^8, leading zeros kept) as
// eight_digits makes them. With SSE2 both are made at once, in 16-bit lanes:
// the halves of four digits split with one 32-bit multiplication each, then
// each half, times four, set in four lanes and divided there by 1000, 100,
// 10 and 1 (a high multiplication by 2^16 * 4 / 10^k rounded up, then one by
// a power of two that shifts the quotient down), which gives the leading one
// to four digits of the half; each lane less ten times the lane before is
// its digit.
struct digit_pair {
  uint64_t first, second;
};

digit_pair eight_digits_each(uint32_t a, uint32_t b) {
#if defined(__SSE2__)
  __m128i numbers = _mm_set_epi32(0, static_cast<int>(b), 0, static_cast<int>(a));
  __m128i high = _mm_srli_epi64(_mm_mul_epu32(numbers, _mm_set1_epi32(static_cast<int>(0xD1B71759))), 45);
  __m128i low = _mm_sub_epi32(numbers, _mm_mul_epu32(high, _mm_set1_epi32(10000)));
  // The halves as 16-bit lanes, each twice: a's high, a's low, b's high,
  // b's low; then four times each, one number in each vector.
  __m128i halves = _mm_packs_epi32(_mm_or_si128(high, _mm_slli_epi64(low, 32)), _mm_setzero_si128());
  halves = _mm_slli_epi16(_mm_unpacklo_epi16(halves, halves), 2);
  auto digits_of = [](__m128i four_times) {
    const __m128i divide = _mm_set_epi16(-32768, 13108, 5243, 8389, -32768, 13108, 5243, 8389);
    const __m128i shift = _mm_set_epi16(-32768, 8192, 2048, 128, -32768, 8192, 2048, 128);
    __m128i leading = _mm_mulhi_epu16(_mm_mulhi_epu16(four_times, divide), shift);
    return _mm_sub_epi16(leading, _mm_slli_epi64(_mm_mullo_epi16(leading, _mm_set1_epi16(10)), 16));
  };
  __m128i digits =
      _mm_packus_epi16(digits_of(_mm_unpacklo_epi32(halves, halves)), digits_of(_mm_unpackhi_epi32(halves, halves)));
  digits = _mm_or_si128(digits, _mm_set1_epi8('0'));
  alignas(16) uint64_t lanes[2];  // x86 is little-endian, as eight_digits' order
  _mm_store_si128(reinterpret_cast<__m128i *>(lanes), digits);
  return {lanes[0], lanes[1]};
#else
  return {eight_digits(a), eight_digits(b)};
#endif
}

// The last n of the eight digits, stored at once (8 bytes are written);
// returns their end.
[[gnu::always_inline]] inline char *put_last_digits(char *d, uint64_t digits, unsigned n) {
  // The leading zeros are the first bytes in memory: the lowest on a
  // little-endian machine, the highest on a big-endian one.
  if constexpr (std::endian::native == std::endian::little)
    digits >>= 8 * (8 - n);
  else
    digits = __builtin_bswap64(digits) << 8 * (8 - n);
  memcpy(d, &digits, 8);
  return d + n;
}

// What eight_digits is given for a number u of n digits: its last eight.
uint32_t last_eight_of(uint32_t u, unsigned n) { return n > 8 ? u % 100000000 : u; }

// The n digits of u in decimal, its last eight made already by eight_digits
// (or eight_digits_each); returns their end. Below 10^8 (every time in
// milliseconds up to 27 hours), all eight digits are made at once with their
// leading zeros, and the wanted ones stored at once: 8 bytes are written,
// which room for 11 holds. Above, the digits past the last eight are put in
// front.
[[gnu::always_inline]] inline char *put_digits_from(char *d, uint32_t u, unsigned n, uint64_t last_eight) {
  char *end = d + n;
  if (n > 8) {
    uint32_t high = u / 100000000;
    if (high >= 10)
      put_pair(d, high);
    else
      *d = static_cast<char>('0' + high);
    d += n - 8;
    n = 8;
  }
  put_last_digits(d, last_eight, n);
  return end;
}

// The n digits of u in decimal; returns their end.
[[gnu::always_inline]] inline char *put_digits(char *d, uint32_t u, unsigned n) {
  return put_digits_from(d, u, n, eight_digits(last_eight_of(u, n)));
}

// One member's numbers in decimal, each guessed to have as many digits as
// the last: the times of neighbouring cues mostly do. A guess that holds is
// a branch the processor predicts, so the writing goes on at once, where
// counting first makes everything after the number wait for the cue to be
// read and its digits counted, a chain of dependent steps. Where the
// guesses keep failing (danmaku comments in the order they were posted,
// colours of every length), each number is counted instead.
class decimal_member {
 public:
  // How many digits u is written with: the guess when it holds. The number
  // of the cue, index, counts the guesses made so far, or more.
  unsigned length(uint32_t u, int index) {
    if (u - low_ < held_span_) [[likely]]
      return digits_;
    return guessing_ ? missed(u, index) : digit_count(u);
  }
  char *put(char *d, uint32_t u, int index) { return put_digits(d, u, length(u, index)); }
  // Whether u has the guessed number of digits, digits().
  bool guess_holds(uint32_t u) const { return u - low_ < held_span_; }
  unsigned digits() const { return digits_; }
  char *put(char *d, int32_t v, int index) {
    if (v < 0) [[unlikely]] {
      *d = '-';
      return put(d + 1, 0 - static_cast<uint32_t>(v), index);
    }
    return put(d, static_cast<uint32_t>(v), index);
  }

 private:
  // A number the guess did not hold for: the next guess is its digit count,
  // numbers from low_ on, span_ of them; guessing stops once more guesses
  // failed than a sixteenth of the cues so far, and four.
  [[gnu::noinline]] unsigned missed(uint32_t u, int index) {
    digits_ = digit_count(u);
    low_ = digits_ == 1 ? 0 : kPowersOfTen[digits_ - 1];
    span_ = (digits_ == 10 ? 0 : kPowersOfTen[digits_]) - low_;
    if (++misses_ > index / 16 + 4) guessing_ = false;
    held_span_ = guessing_ ? span_ : 0;
    return digits_;
  }

  unsigned digits_ = 1;
  uint32_t low_ = 0, span_ = 10;
  uint32_t held_span_ = 10;  // span_ while guessing, else 0
  int misses_ = 0;
  bool guessing_ = true;
};

// The smallest block, the room left past a text when a block is made for it
// or cut down to it, and the most a cue's worst case may be for room to be
// made for the whole cue at once: the next document, much the same, written
// into the block, then does not grow for its last cues (a copy of all
// written so far, or fresh memory).
constexpr size_t kBlockSlack = 4096;

class output_text {
 public:
  // Writes into the given block of cap bytes (null when there is none),
  // which it then owns.
  output_text(char *block, size_t cap) : data_(block), cap_(cap) {}
  output_text(const output_text &) = delete;
  output_text &operator=(const output_text &) = delete;
  ~output_text() { free(data_); }

  bool has_room(size_t n) const { return len_ + n < cap_; }
  // Room for n more bytes and a NUL; false when memory ran out.
  bool room(size_t n) { return has_room(n) || grow(len_ + n + 1, cap_ + cap_ / 2); }
  // The same, in a block grown to room for `want` more bytes when it must
  // grow: for the rest of a document whose length is known.
  bool reserve(size_t n, size_t want) { return has_room(n) || grow(len_ + n + 1, len_ + want + 1); }
  // Where the text ends, for writing into room made beforehand; set_end
  // then counts what was written.
  char *end() { return data_ + len_; }
  void set_end(char *p) { len_ = static_cast<size_t>(p - data_); }
  bool append(const char *s, size_t n) {
    if (!room(n)) return false;
    memcpy(data_ + len_, s, n);
    len_ += n;
    return true;
  }
  template <size_t N>
  bool append(const char (&literal)[N]) {
    return append(literal, N - 1);
  }
  // The text, NUL-terminated, and the size of its block, which goes to the
  // caller. A block much larger than the text is cut to a little more than
  // its size; one only a little larger is left as it is, since cutting it
  // costs a copy or a remapping, and the next document written into it may
  // need the room.
  char *release(size_t *len, size_t *cap) {
    data_[len_] = '\0';
    if (cap_ - len_ > len_ / 8 + kBlockSlack) {
      size_t kept = len_ + len_ / 32 + kBlockSlack;
      if (char *p = static_cast<char *>(realloc(data_, kept))) {
        data_ = p;
        cap_ = kept;
      }
    }
    char *p = data_;
    data_ = nullptr;
    *len = len_;
    *cap = cap_;
    return p;
  }

 private:
  // A block of want bytes, or of less when that much is not to be had, down
  // to the need: the block never needs to be much larger than the text, so a
  // document that fits in memory is written.
  bool grow(size_t need, size_t want) {
    if (want < need) want = need;
    if (want < kBlockSlack) want = kBlockSlack;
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

template <size_t N>
char *put_literal(char *d, const char (&literal)[N]) {
  memcpy(d, literal, N - 1);
  return d + N - 1;
}

// Two numbers of a cue, a of a_digits and b of b_digits, and the literal
// between them, the digits of both made at once.
template <size_t N>
[[gnu::always_inline]] inline char *put_both(char *d, uint32_t a, unsigned a_digits, const char (&between)[N],
                                             uint32_t b, unsigned b_digits) {
  digit_pair digits = eight_digits_each(last_eight_of(a, a_digits), last_eight_of(b, b_digits));
  d = put_digits_from(d, a, a_digits, digits.first);
  d = put_literal(d, between);
  return put_digits_from(d, b, b_digits, digits.second);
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
  // What put writes, of which it keeps the number.
  static constexpr size_t kLongest = 40;

  char *put(char *d, float size) {
    if (!valid_ || memcmp(&size, &last_, sizeof size) != 0) format(size);
    memcpy(d, text_, kLongest);  // a fixed size, copied without a call
    return d + len_;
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

  char text_[kLongest];
  size_t len_ = 0;
  float last_ = 0;
  bool valid_ = false;
};

// A cue's members before and after its lines, at their longest (every cue
// but the first follows a comma), and each line's quotes and comma.
constexpr size_t kCueBefore = sizeof(R"(,{"start":-2147483648,"end":-2147483648,"lines":[)") - 1;
constexpr size_t kCueAfter =
    sizeof(R"(],"danmu":true,"mode":-2147483648,"color":4294967295,"fontsize":})") - 1 + real_writer::kLongest;
constexpr size_t kLineAround = sizeof(R"(,"")") - 1;

// The most the cue can take, or 0 when that is more than kBlockSlack: the
// cue is then written line by line (a line goes in pieces, or the cue has
// so many lines that the worst case of all of them is many times their text).
size_t cue_room(const sub_cue &cue) {
  size_t n = kCueBefore + kCueAfter;
  for (int i = 0; i < cue.lines.count && n <= kBlockSlack; i++)
    n += sub_json_escape_room(cue.lines.items[i].len) + kLineAround;
  return n <= kBlockSlack ? n : 0;
}

// sub_json_escape's own way, which it looks up for each string.
auto best_escaper() {
  size_t count = 0;
  const sub_json_escaper *escapers = sub_json_escapers(&count);
  return escapers[count - 1].escape;
}

// The bytes of a line up to the first one JSON escapes ('"', '\\' or a
// control character), or with ascii_only up to the first that is not plain
// ASCII either, copied to d; returns how many there are. With SSE2, 16 at a
// time: up to 15 bytes past the line are read and written, which its slack
// and the room for its escapes hold.
template <bool ascii_only>
size_t copy_unescaped(char *d, const char *s, size_t n) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), last_control = _mm_set1_epi8(0x1F);
  for (size_t i = 0; i < n; i += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i), bytes);
    __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, last_control), bytes);
    __m128i quotes = _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash));
    __m128i stops = _mm_or_si128(control, quotes);
    if constexpr (ascii_only) stops = _mm_or_si128(stops, bytes);  // the high bit of a byte from 0x80 up
    auto escapes = static_cast<unsigned>(_mm_movemask_epi8(stops));
    if (n - i < 16) escapes &= (1u << (n - i)) - 1;
    if (escapes) return i + static_cast<size_t>(__builtin_ctz(escapes));
  }
  return n;
#else
  size_t i = 0;
  for (; i < n; i++) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == '"' || c == '\\' || (ascii_only && c >= 0x80)) break;
    d[i] = s[i];
  }
  return i;
#endif
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Whether the n > 0 bytes at s, which stand unchanged in a strict UTF-8 text
// from the start of a sequence, end with a whole sequence rather than inside
// one (in such a text, at most three continuation bytes follow a lead).
bool ends_whole_sequence(const char *s, size_t n) {
  // A lead among the last three bytes that wants more bytes than follow it.
  auto back = [&](size_t k) { return k <= n ? static_cast<unsigned char>(s[n - k]) : 0; };
  return back(1) < 0xC0 && back(2) < 0xE0 && back(3) < 0xF0;
}

// What writes the members of the cues: the numbers, each guessing from the
// cues before, the font sizes and the lines. The lines of a text known to be
// strict UTF-8 (kStrictText) and of any other are copied in different ways,
// each document's cues written by the loop of its own kind.
template <bool kStrictText>
struct member_writers {
  explicit member_writers(const sub_state &st) : text(st.text), text_len(st.text_len) {}

  decimal_member start, end, mode, color;
  real_writer fontsize;
  // The lines' escaper, looked up once rather than for each line.
  char *(*escape)(char *dst, const char *s, size_t n, size_t readable) = best_escaper();
  // The decoded text. When it is strict UTF-8: since it was checked, each
  // of its bytes is as it was, a NUL written over it (after a line kept in
  // it: a control character, which a line's escaping looks for), or part of
  // a line a parser put together and wrote back over the text it came from,
  // which it keeps strict where its lines stand.
  const char *text;
  size_t text_len;

  // The n bytes at s escaped. The bytes that are known to be strict UTF-8
  // and need no escape are copied as they are, and only the rest goes
  // through the escaper and its UTF-8 check, from the start of a sequence.
  // A line that stands in the strict text is strict itself up to its first
  // byte to escape, if it starts with a sequence and no NUL was written at
  // that byte; so is all of it if it has none and ends with a whole
  // sequence. Any other line is strict up to its first byte that is not
  // plain ASCII.
  char *put_text(char *d, const char *s, size_t n) const {
    if constexpr (!kStrictText) {
      size_t plain = copy_unescaped<true>(d, s, n);
      if (plain == n) return d + n;
      return escape(d + plain, s + plain, n - plain, n - plain + kLineSlack);
    }
    auto at = static_cast<uintptr_t>(reinterpret_cast<uintptr_t>(s) - reinterpret_cast<uintptr_t>(text));
    // n - 1 wraps for an empty line.
    if (at < text_len && n - 1 < text_len - at && !is_continuation(*s)) {
      size_t plain = copy_unescaped<false>(d, s, n);
      if (plain == n) {
        if (ends_whole_sequence(s, n)) return d + n;
      } else if (s[plain] != '\0') {
        return escape(d + plain, s + plain, n - plain, n - plain + kLineSlack);
      }
    }
    return escape(d, s, n, n + kLineSlack);
  }
};

// A line, quoted, into room made for sub_json_escape_room(n) + 2 bytes.
template <class Members>
char *put_line(char *d, const Members &members, const sub_line &line) {
  *d++ = '"';
  d = members.put_text(d, line.text, line.len);
  *d++ = '"';
  return d;
}

// The cue of the given index: every cue but the first follows a comma.
template <class Members>
[[gnu::always_inline]] inline char *put_cue_before(char *d, Members &members, const sub_cue &cue, int index) {
  *d = ',';
  d += index != 0;
  d = put_literal(d, "{\"start\":");
  // Where both guesses hold, as they mostly do, their lengths are known at
  // once.
  auto start = static_cast<uint32_t>(cue.start_ms), end = static_cast<uint32_t>(cue.end_ms);
  bool unsigned_times = cue.start_ms >= 0 && cue.end_ms >= 0;
  if (members.start.guess_holds(start) && members.end.guess_holds(end) && unsigned_times) [[likely]] {
    d = put_both(d, start, members.start.digits(), ",\"end\":", end, members.end.digits());
  } else if (unsigned_times) {
    d = put_both(d, start, members.start.length(start, index), ",\"end\":", end, members.end.length(end, index));
  } else {
    d = members.start.put(d, cue.start_ms, index);
    d = put_literal(d, ",\"end\":");
    d = members.end.put(d, cue.end_ms, index);
  }
  return put_literal(d, ",\"lines\":[");
}

template <class Members>
[[gnu::always_inline]] inline char *put_cue_after(char *d, Members &members, const sub_cue &cue, int index) {
  *d++ = ']';
  if (cue.is_danmu) {
    d = put_literal(d, ",\"danmu\":true,\"mode\":");
    if (cue.danmu_mode >= 0) [[likely]] {
      auto mode = static_cast<uint32_t>(cue.danmu_mode);
      d = put_both(d, mode, members.mode.length(mode, index), ",\"color\":", cue.danmu_color,
                   members.color.length(cue.danmu_color, index));
    } else {
      d = members.mode.put(d, cue.danmu_mode, index);
      d = put_literal(d, ",\"color\":");
      d = members.color.put(d, cue.danmu_color, index);
    }
    d = put_literal(d, ",\"fontsize\":");
    d = members.fontsize.put(d, cue.danmu_fontsize);
  }
  *d++ = '}';
  return d;
}

// The cue, into room made for cue_room(cue).
template <class Members>
[[gnu::always_inline]] inline char *put_cue(char *d, Members &members, const sub_cue &cue, int index) {
  d = put_cue_before(d, members, cue, index);
  for (int i = 0; i < cue.lines.count; i++) {
    const sub_line &line = cue.lines.items[i];
    *d = ',';
    d += i != 0;
    d = put_line(d, members, line);
  }
  return put_cue_after(d, members, cue, index);
}

// A cue too large for cue_room, room made line by line.
template <class Members>
bool append_cue_by_lines(output_text &out, Members &members, const sub_cue &cue, int index) {
  if (!out.room(kCueBefore)) return false;
  out.set_end(put_cue_before(out.end(), members, cue, index));
  for (int i = 0; i < cue.lines.count; i++) {
    const sub_line &line = cue.lines.items[i];
    if (i && !out.append(",", 1)) return false;
    if (line.len > kPiece) {
      if (!append_string(out, line.text, line.len)) return false;
    } else {
      if (!out.room(sub_json_escape_room(line.len) + kLineAround)) return false;
      out.set_end(put_line(out.end(), members, line));
    }
  }
  if (!out.room(kCueAfter)) return false;
  out.set_end(put_cue_after(out.end(), members, cue, index));
  return true;
}

// The length of the cues from the first one on if no character needs an
// escape or a replacement and every font size is written as "25.0", which
// holds for most documents.
size_t plain_length(const sub_state &st, int first) {
  size_t n = 0;
  for (int i = first; i < st.cue_count; i++) {
    const sub_cue &cue = st.cues[i];
    n += sizeof(R"({"start":,"end":,"lines":[]},)") - 1 + decimal_length(cue.start_ms) + decimal_length(cue.end_ms);
    for (int k = 0; k < cue.lines.count; k++) n += cue.lines.items[k].len + sizeof(R"("",)") - 1;
    if (cue.is_danmu)
      n += sizeof(R"(,"danmu":true,"mode":,"color":,"fontsize":25.0)") - 1 + decimal_length(cue.danmu_mode) +
           decimal_length(cue.danmu_color);
  }
  return n;
}

// A block for a measured length: a little more, so that a few escapes do
// not make it grow, and not so much that it is cut.
size_t with_margin(size_t plain) { return plain + plain / 32 + kBlockSlack; }

// The document, its lines written by Members.
template <class Members>
int build_json(sub_state &st, const char *format_name) {
  sub_state_keep_json_block(st);
  // The block of the last document is written into as it is: a host parses
  // file after file of much the same size, and walking the cues first for
  // the length costs a tenth of the writing. Without such a block, or once
  // it runs short, the (rest of the) document is measured and the block made
  // that large at once; after that it grows by half when it must.
  bool measured = st.json_spare == nullptr;
  output_text out(st.json_spare, st.json_spare_cap);
  st.json_spare = nullptr;
  st.json_spare_cap = 0;
  size_t name_len = strlen(format_name);
  constexpr size_t kAround = sizeof(R"({"format":"","cues":[]})") - 1;
  size_t plain = measured ? kAround + name_len + plain_length(st, 0) : 0;
  if (measured && !out.reserve(plain, with_margin(plain))) return -1;
  if (!out.append("{\"format\":\"") || !out.append(format_name, name_len) || !out.append("\",\"cues\":[")) return -1;
  Members members(st);
  for (int i = 0; i < st.cue_count; i++) {
    const sub_cue &cue = st.cues[i];
    size_t room = cue_room(cue);
    size_t need = room ? room : kCueBefore + kCueAfter;
    if (!out.has_room(need)) {
      bool ok = measured ? out.room(need) : out.reserve(need, std::max(need, with_margin(plain_length(st, i))));
      measured = true;
      if (!ok) return -1;
    }
    if (room)
      out.set_end(put_cue(out.end(), members, cue, i));
    else if (!append_cue_by_lines(out, members, cue, i))
      return -1;
  }
  if (!out.append("]}")) return -1;
  st.result_json = out.release(&st.result_json_len, &st.result_json_cap);
  return 0;
}

}  // namespace

int sub_build_json(sub_state &st, const char *format_name) {
  return st.text_strict_utf8 ? build_json<member_writers<true>>(st, format_name)
                             : build_json<member_writers<false>>(st, format_name);
}
