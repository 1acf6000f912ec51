// JSON strings as yyjson writes them: the escapes JSON requires, and each
// ill-formed UTF-8 subpart replaced. Where the processor has the vector
// steps of the UTF-8 check (utf8_block.h), the text goes a block at a time
// (16 bytes with SSSE3 or NEON, 32 with AVX2): copied whole, checked for strict
// UTF-8 and searched for the bytes to escape at once; the portable way and
// text at fault go byte by byte.
#include "sub_util/json_escape.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "sub_util/utf8.h"
#include "sub_util/utf8_block.h"
#include "sub_util/ways.h"

namespace {

// One escaped character, in yyjson's spelling: the short forms where JSON has
// them, else \u00XX with upper-case hex digits.
char *put_escape(char *d, unsigned char c) {
  static const char kHex[] = "0123456789ABCDEF";
  *d++ = '\\';
  switch (c) {
    case '"': *d++ = '"'; return d;
    case '\\': *d++ = '\\'; return d;
    case '\b': *d++ = 'b'; return d;
    case '\t': *d++ = 't'; return d;
    case '\n': *d++ = 'n'; return d;
    case '\f': *d++ = 'f'; return d;
    case '\r': *d++ = 'r'; return d;
    default:
      memcpy(d, "u00", 3);
      d[3] = kHex[c >> 4];
      d[4] = kHex[c & 15];
      return d + 5;
  }
}

// A run of bytes from 0x80 up (text in other scripts) from s[i], checked
// sequence by sequence and copied at once, each ill-formed subpart written as
// U+FFFD. Returns where the run ends. Out of line: the vector ways come
// here only for text that needs it.
[[gnu::noinline]] size_t put_multibyte_run(char *&d, const unsigned char *s, size_t i, size_t n) {
  size_t run = i;
  while (i < n && s[i] >= 0x80) {
    size_t bad = 0;
    size_t len = sub_utf8_sequence(s + i, n - i, &bad);
    if (len) {
      i += len;
      continue;
    }
    memcpy(d, s + run, i - run);
    d += i - run;
    memcpy(d, "\xEF\xBF\xBD", 3);
    d += 3;
    i += bad;
    run = i;
  }
  memcpy(d, s + run, i - run);
  d += i - run;
  return i;
}

// The byte at s[i] and the run of multi-byte sequences it may start.
size_t put_one(char *&d, const unsigned char *s, size_t i, size_t n) {
  unsigned char c = s[i];
  if (c >= 0x80) return put_multibyte_run(d, s, i, n);
  if (c >= 0x20 && c != '"' && c != '\\')
    *d++ = static_cast<char>(c);
  else
    d = put_escape(d, c);
  return i + 1;
}

char *escape_portable(char *dst, const char *str, size_t n, size_t) {
  const auto *s = reinterpret_cast<const unsigned char *>(str);
  for (size_t i = 0; i < n;) i = put_one(dst, s, i, n);
  return dst;
}

#if defined(SUB_UTF8_X86) || defined(SUB_UTF8_NEON)

// Where the sequence starts whose fault the vector check shows at s[at]:
// at a lead among the three bytes before it (with only continuation bytes
// between), else at s[at]. Every sequence before it is well-formed, or its
// fault would have shown first. The ASCII byte before any place where the
// check starts afresh (an escape, the end of the bytes a fault made go byte
// by byte) ends the search, which so stays after it.
size_t faulty_sequence_start(const unsigned char *s, size_t at) {
  for (size_t k = at; k > 0 && at - k < 3;) {
    unsigned char c = s[--k];
    if (c >= 0xC0) return k;
    if (c < 0x80) break;
  }
  return at;
}

// 32 bytes set, then 32 clear.
alignas(64) constexpr auto kFirstLanes = [] {
  std::array<unsigned char, 64> lanes{};
  for (size_t i = 0; i < 32; i++) lanes[i] = 0xFF;
  return lanes;
}();

// A block of up to 32 lanes with the first min(left, width) set.
const unsigned char *first_lanes(size_t left, size_t width) {
  return kFirstLanes.data() + 32 - (left < width ? left : width);
}

// The n < width last bytes of a text, then zeros, for a block read where
// fewer than width bytes may be.
template <size_t width>
std::array<unsigned char, width> zero_filled(const unsigned char *s, size_t n) {
  std::array<unsigned char, width> block{};
  memcpy(block.data(), s, n);
  return block;
}

#if defined(SUB_UTF8_X86)

// The steps of escape_blocks at 16 bytes: `before` holds the bytes before
// the block, for the UTF-8 check, or zeros where it starts afresh.
struct ssse3_block {
  static constexpr size_t kWidth = 16;
  __m128i before, bytes, faults;

  // Loads the block at s[i], zeros past the text's n bytes, stores it at d
  // and checks it; returns the lanes that need an escape.
  [[gnu::target("ssse3")]] uint64_t scan(char *d, const unsigned char *s, size_t i, size_t n, size_t readable) {
    size_t left = n - i;
    const auto *lanes = reinterpret_cast<const __m128i *>(first_lanes(left, kWidth));
    if (readable - i >= kWidth)
      bytes = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i)), _mm_loadu_si128(lanes));
    else
      bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(zero_filled<kWidth>(s + i, left).data()));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d), bytes);
    faults = sub_utf8_block::ssse3_faults(bytes, before);
    __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
    __m128i quote = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(control, quote)));
  }
  [[gnu::target("ssse3")]] bool faulty() const {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(faults, _mm_setzero_si128())) != 0xFFFF;
  }
  [[gnu::target("ssse3")]] uint64_t fault_lanes() const {
    return ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(faults, _mm_setzero_si128()))) & 0xFFFF;
  }
  // The len < 16 bytes at s copied to d, 16 at once where that many may
  // be read; returns their end.
  [[gnu::target("ssse3")]] char *copy(char *d, const unsigned char *s, size_t len, size_t readable) const {
    if (readable >= kWidth)
      _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm_loadu_si128(reinterpret_cast<const __m128i *>(s)));
    else
      memcpy(d, s, len);
    return d + len;
  }
  // The block was taken, and the next follows it.
  [[gnu::target("ssse3")]] void next() { before = bytes; }
  // The next block follows an ASCII byte: nothing is announced.
  [[gnu::target("ssse3")]] void restart() { before = _mm_setzero_si128(); }
  // Whether the block announces bytes past its end.
  [[gnu::target("ssse3")]] bool cut_off() const {
    __m128i f = sub_utf8_block::ssse3_faults(_mm_setzero_si128(), bytes);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(f, _mm_setzero_si128())) != 0xFFFF;
  }
};

// The same at 32 bytes. A text of up to 16 bytes with fewer than 32 to be
// read (a short line) is loaded 16 bytes wide rather than copied.
struct avx2_block {
  static constexpr size_t kWidth = 32;
  __m256i before, bytes, faults;

  [[gnu::target("avx2")]] uint64_t scan(char *d, const unsigned char *s, size_t i, size_t n, size_t readable) {
    size_t left = n - i;
    const auto *lanes = reinterpret_cast<const __m256i *>(first_lanes(left, kWidth));
    if (readable - i >= kWidth) {
      bytes = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i)), _mm256_loadu_si256(lanes));
    } else if (readable - i >= 16 && left <= 16) {
      __m128i half = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i)),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i *>(lanes)));
      bytes = _mm256_zextsi128_si256(half);
    } else {
      bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(zero_filled<kWidth>(s + i, left).data()));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), bytes);
    faults = sub_utf8_block::avx2_faults(bytes, before);
    __m256i control = _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, _mm256_set1_epi8(0x1F)), bytes);
    __m256i quote = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('"')),
                                    _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\\')));
    return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(control, quote)));
  }
  [[gnu::target("avx2")]] bool faulty() const { return !_mm256_testz_si256(faults, faults); }
  [[gnu::target("avx2")]] uint64_t fault_lanes() const {
    return ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(faults, _mm256_setzero_si256())));
  }
  [[gnu::target("avx2")]] char *copy(char *d, const unsigned char *s, size_t len, size_t readable) const {
    if (readable >= kWidth)
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s)));
    else
      memcpy(d, s, len);
    return d + len;
  }
  [[gnu::target("avx2")]] void next() { before = bytes; }
  [[gnu::target("avx2")]] void restart() { before = _mm256_setzero_si256(); }
  [[gnu::target("avx2")]] bool cut_off() const {
    __m256i f = sub_utf8_block::avx2_faults(_mm256_setzero_si256(), bytes);
    return !_mm256_testz_si256(f, f);
  }
};

#else

// One bit per lane, in lane order, of a vector whose lanes are each all set
// or all clear: NEON has no byte mask, so each half's lanes are weighted by
// their place and summed.
uint64_t lane_bits(uint8x16_t set) {
  alignas(16) static constexpr unsigned char kPlace[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  uint8x16_t weighted = vandq_u8(set, vld1q_u8(kPlace));
  return vaddv_u8(vget_low_u8(weighted)) | uint64_t{vaddv_u8(vget_high_u8(weighted))} << 8;
}

// The steps of escape_blocks at 16 bytes with NEON, as ssse3_block's.
struct neon_block {
  static constexpr size_t kWidth = 16;
  uint8x16_t before, bytes, faults;

  uint64_t scan(char *d, const unsigned char *s, size_t i, size_t n, size_t readable) {
    size_t left = n - i;
    if (readable - i >= kWidth)
      bytes = vandq_u8(vld1q_u8(s + i), vld1q_u8(first_lanes(left, kWidth)));
    else
      bytes = vld1q_u8(zero_filled<kWidth>(s + i, left).data());
    vst1q_u8(reinterpret_cast<unsigned char *>(d), bytes);
    faults = sub_utf8_block::neon_faults(bytes, before);
    uint8x16_t control = vcleq_u8(bytes, vdupq_n_u8(0x1F));
    uint8x16_t quote = vorrq_u8(vceqq_u8(bytes, vdupq_n_u8('"')), vceqq_u8(bytes, vdupq_n_u8('\\')));
    return lane_bits(vorrq_u8(control, quote));
  }
  bool faulty() const { return vmaxvq_u8(faults) != 0; }
  uint64_t fault_lanes() const { return lane_bits(vtstq_u8(faults, faults)); }
  char *copy(char *d, const unsigned char *s, size_t len, size_t readable) const {
    if (readable >= kWidth)
      vst1q_u8(reinterpret_cast<unsigned char *>(d), vld1q_u8(s));
    else
      memcpy(d, s, len);
    return d + len;
  }
  void next() { before = bytes; }
  void restart() { before = vdupq_n_u8(0); }
  bool cut_off() const { return vmaxvq_u8(sub_utf8_block::neon_faults(vdupq_n_u8(0), bytes)) != 0; }
};

#endif

// d moved as far as s[i] is from s[to]: the bytes between are copied as they
// are, so their places in the output follow those in the text.
char *moved(char *d, size_t i, size_t to) { return to >= i ? d + (to - i) : d - (i - to); }

// The text a block at a time. A block is taken whole up to its first fault
// of the UTF-8 check, or to the byte past the text, where a sequence cut off
// by its end shows; each byte to escape before that is written in its turn,
// the plain bytes after it copied again. At a fault, the sequence that holds
// it and the bytes from 0x80 up after it go byte by byte, and blocks start
// again after them. Each step takes at least one byte.
template <class Block>
char *escape_blocks(char *d, const unsigned char *s, size_t n, size_t readable) {
  Block block;
  block.restart();
  size_t i = 0;
  // From the sequence at fault that starts at s[from], byte by byte, until
  // blocks can start again, with nothing announced.
  auto bytes_from = [&](size_t from) {
    char *out = moved(d, i, from);  // a copy, which keeps d out of memory
    i = put_multibyte_run(out, s, from, n);
    d = out;
    block.restart();
  };
  while (i < n) {
    size_t width = n - i < Block::kWidth ? n - i : Block::kWidth;
    uint64_t escapes = block.scan(d, s, i, n, readable);
    uint64_t faults = block.faulty() ? block.fault_lanes() & ((uint64_t{2} << width) - 1) : 0;
    size_t good = faults ? static_cast<size_t>(__builtin_ctzll(faults)) : width;
    escapes &= (uint64_t{1} << good) - 1;
    if (!escapes) {
      d += good;
    } else {
      // The block as stored holds the bytes up to the first escape; after
      // each escape, the bytes up to the next are copied from the text.
      size_t at = static_cast<size_t>(__builtin_ctzll(escapes));
      d += at;
      for (;;) {
        d = put_escape(d, s[i + at++]);
        escapes &= escapes - 1;
        size_t next = escapes ? static_cast<size_t>(__builtin_ctzll(escapes)) : good;
        d = block.copy(d, s + i + at, next - at, readable - i - at);
        if (!escapes) break;
        at = next;
      }
    }
    i += good;
    if (faults) {
      bytes_from(faulty_sequence_start(s, i));
    } else if (width == Block::kWidth && i == n && block.cut_off()) {
      // The text ended with a whole block, and the byte past it, which
      // shows a sequence cut off there, was in none.
      bytes_from(faulty_sequence_start(s, n));
    } else {
      block.next();
    }
  }
  return d;
}

#if defined(SUB_UTF8_X86)

[[gnu::target("ssse3"), gnu::flatten]] char *escape_ssse3(char *dst, const char *s, size_t n, size_t readable) {
  return escape_blocks<ssse3_block>(dst, reinterpret_cast<const unsigned char *>(s), n, readable);
}

[[gnu::target("avx2"), gnu::flatten]] char *escape_avx2(char *dst, const char *s, size_t n, size_t readable) {
  return escape_blocks<avx2_block>(dst, reinterpret_cast<const unsigned char *>(s), n, readable);
}

#else

[[gnu::flatten]] char *escape_neon(char *dst, const char *s, size_t n, size_t readable) {
  return escape_blocks<neon_block>(dst, reinterpret_cast<const unsigned char *>(s), n, readable);
}

#endif

#endif

// Every way this build has, the portable one first and the fastest last.
constexpr sub_ways<sub_json_escaper>::candidate kEscapers[] = {
    {sub_cpu_need::nothing, {"portable", escape_portable}},
#if defined(SUB_UTF8_X86)
    {sub_cpu_need::ssse3, {"ssse3", escape_ssse3}},
    {sub_cpu_need::avx2, {"avx2", escape_avx2}},
#elif defined(SUB_UTF8_NEON)
    {sub_cpu_need::nothing, {"neon", escape_neon}},
#endif
};

const sub_ways<sub_json_escaper> &escapers() {
  static const sub_ways<sub_json_escaper> ways(kEscapers);
  return ways;
}

}  // namespace

char *sub_json_escape(char *dst, const char *s, size_t n, size_t readable) {
  return escapers().chosen().escape(dst, s, n, readable);
}

const sub_json_escaper *sub_json_escapers(size_t *count) { return escapers().list(count); }
