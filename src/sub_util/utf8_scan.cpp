// The vector checks follow Keiser and Lemire's "Validating UTF-8 in less
// than one instruction per byte" (2021): every fault of strict UTF-8 shows in
// a pair of neighbouring bytes, so three 16-entry tables, looked up with a
// byte shuffle by the high and low half of the byte before and the high half
// of the byte itself, each give the faults that part permits, and a fault is
// a bit that all three permit. What pairs cannot show, whether a byte must
// be the second or third continuation of a longer sequence, comes from the
// bytes two and three places back.
#include "sub_util/utf8_scan.h"

#include <cstdint>
#include <cstring>

#include "sub_util/utf8.h"

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#define SUB_UTF8_X86 1
#include <immintrin.h>
#endif

namespace {

// Any byte from 0x80 up in the eight bytes.
constexpr uint64_t kHighBits = 0x8080808080808080ull;

bool valid_portable(const unsigned char *p, size_t len) {
  size_t i = 0;
  while (i < len) {
    if (p[i] < 0x80) {
      uint64_t word;
      while (i + 8 <= len && (memcpy(&word, p + i, 8), (word & kHighBits) == 0)) i += 8;
      while (i < len && p[i] < 0x80) i++;
      continue;
    }
    size_t bad = 0, n = sub_utf8_sequence(p + i, len - i, &bad);
    if (!n) return false;
    i += n;
  }
  return true;
}

#if defined(SUB_UTF8_X86)

// The faults a pair of bytes (first, second) can show, one bit each.
constexpr unsigned char kTooShort = 1 << 0;                         // a lead, then no continuation
constexpr unsigned char kTooLong = 1 << 1;                          // ASCII, then a continuation
constexpr unsigned char kOverlong3 = 1 << 2;                        // E0, then 80-9F
constexpr unsigned char kTooLarge = 1 << 3;                         // F4, then 90-BF; F5-FF, then 90-BF
constexpr unsigned char kSurrogate = 1 << 4;                        // ED, then A0-BF
constexpr unsigned char kOverlong2 = 1 << 5;                        // C0 or C1, then a continuation
constexpr unsigned char kOverlong4 = 1 << 6;                        // F0, then 80-8F; also F5-FF, then 80-8F
constexpr unsigned char kTwoConts = 1 << 7;                         // a continuation, then another
constexpr unsigned char kCarry = kTooShort | kTooLong | kTwoConts;  // whatever the low half

// clang-format off
// By the high half of the first byte.
alignas(16) constexpr unsigned char kFirstHigh[16] = {
    kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,  // 0-7: ASCII
    kTwoConts, kTwoConts, kTwoConts, kTwoConts,                                      // 8-B: continuation
    kTooShort | kOverlong2,                                                          // C
    kTooShort,                                                                       // D
    kTooShort | kOverlong3 | kSurrogate,                                             // E
    kTooShort | kTooLarge | kOverlong4,                                              // F
};

// By the low half of the first byte.
alignas(16) constexpr unsigned char kFirstLow[16] = {
    kCarry | kOverlong3 | kOverlong2 | kOverlong4,  // x0
    kCarry | kOverlong2,                            // x1
    kCarry,
    kCarry,
    kCarry | kTooLarge,               // x4
    kCarry | kTooLarge | kOverlong4,  // x5 to xF: above U+10FFFF after an F lead
    kCarry | kTooLarge | kOverlong4,
    kCarry | kTooLarge | kOverlong4,
    kCarry | kTooLarge | kOverlong4,
    kCarry | kTooLarge | kOverlong4,
    kCarry | kTooLarge | kOverlong4,
    kCarry | kTooLarge | kOverlong4,
    kCarry | kTooLarge | kOverlong4,
    kCarry | kTooLarge | kOverlong4 | kSurrogate,  // xD
    kCarry | kTooLarge | kOverlong4,
    kCarry | kTooLarge | kOverlong4,
};

// By the high half of the second byte.
alignas(16) constexpr unsigned char kSecondHigh[16] = {
    kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,  // 0-7
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kOverlong4,                             // 8
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,                              // 9
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,                              // A
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,                              // B
    kTooShort, kTooShort, kTooShort, kTooShort,                                              // C-F
};
// clang-format on

// A byte two places after an E0-FF lead, or three after an F0-FF lead, must
// be a continuation: the subtraction saturates below 0x80 for every other one.
constexpr char kThirdFrom = static_cast<char>(0xE0 - 0x80);
constexpr char kFourthFrom = static_cast<char>(0xF0 - 0x80);

// Texts are taken 64 bytes at a time; the last bytes go through a
// zero-filled block, whose zeros also end any sequence cut off by the end.
constexpr size_t kChunk = 64;

struct chunk_copy {
  unsigned char bytes[kChunk];
};

// The n < 64 last bytes of a text, then zeros.
chunk_copy zero_filled_tail(const unsigned char *p, size_t n) {
  chunk_copy tail = {};
  if (n) memcpy(tail.bytes, p, n);
  return tail;
}

// Copies bytes from..len when copying; false, for the verdict of a text
// found at fault before them.
template <bool copying>
bool copy_rest(unsigned char *to, const unsigned char *p, size_t from, size_t len) {
  if (copying && from < len) memcpy(to + from, p + from, len - from);
  return false;
}

__attribute__((target("ssse3"))) __m128i ssse3_table(const unsigned char *table, __m128i index) {
  return _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i *>(table)), index);
}

// The fault bits of the 16 bytes `in`, `before` being the 16 before them.
__attribute__((target("ssse3"))) __m128i ssse3_faults(__m128i in, __m128i before) {
  const __m128i low = _mm_set1_epi8(0x0F);
  __m128i prev1 = _mm_alignr_epi8(in, before, 15);
  __m128i pair = _mm_and_si128(_mm_and_si128(ssse3_table(kFirstHigh, _mm_and_si128(_mm_srli_epi16(prev1, 4), low)),
                                             ssse3_table(kFirstLow, _mm_and_si128(prev1, low))),
                               ssse3_table(kSecondHigh, _mm_and_si128(_mm_srli_epi16(in, 4), low)));
  __m128i must_continue = _mm_or_si128(_mm_subs_epu8(_mm_alignr_epi8(in, before, 14), _mm_set1_epi8(kThirdFrom)),
                                       _mm_subs_epu8(_mm_alignr_epi8(in, before, 13), _mm_set1_epi8(kFourthFrom)));
  return _mm_xor_si128(pair, _mm_and_si128(must_continue, _mm_set1_epi8(static_cast<char>(0x80))));
}

// Whether the 64 bytes at chunk are free of faults, with a copy of them
// stored at `to` on the way when copying; `before` holds the 16 bytes before
// them, and then their last 16.
template <bool copying>
__attribute__((target("ssse3"))) bool ssse3_chunk(const unsigned char *chunk, unsigned char *to, __m128i &before) {
  __m128i faults = _mm_setzero_si128();
  for (size_t k = 0; k < kChunk; k += 16) {
    __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chunk + k));
    if (copying) _mm_storeu_si128(reinterpret_cast<__m128i *>(to + k), in);
    faults = _mm_or_si128(faults, ssse3_faults(in, before));
    before = in;
  }
  return _mm_movemask_epi8(_mm_cmpeq_epi8(faults, _mm_setzero_si128())) == 0xFFFF;
}

// Whether the len bytes at p are strict UTF-8, copying all of them to `to`
// when copying.
template <bool copying>
__attribute__((target("ssse3"))) bool ssse3_scan(unsigned char *to, const unsigned char *p, size_t len) {
  __m128i before = _mm_setzero_si128();
  size_t i = 0;
  for (; i + kChunk <= len; i += kChunk)
    if (!ssse3_chunk<copying>(p + i, copying ? to + i : nullptr, before))
      return copy_rest<copying>(to, p, i + kChunk, len);
  copy_rest<copying>(to, p, i, len);
  return ssse3_chunk<false>(zero_filled_tail(p + i, len - i).bytes, nullptr, before);
}

__attribute__((target("avx2"))) __m256i avx2_table(const unsigned char *table, __m256i index) {
  return _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(table))),
                             index);
}

// The 32 bytes ending n bytes before the end of `in`: a shuffle works within
// each 16-byte half, so the halves that straddle are put side by side first.
template <int n>
__attribute__((target("avx2"))) __m256i avx2_back(__m256i in, __m256i before) {
  return _mm256_alignr_epi8(in, _mm256_permute2x128_si256(before, in, 0x21), 16 - n);
}

__attribute__((target("avx2"))) __m256i avx2_faults(__m256i in, __m256i before) {
  const __m256i low = _mm256_set1_epi8(0x0F);
  __m256i prev1 = avx2_back<1>(in, before);
  __m256i pair =
      _mm256_and_si256(_mm256_and_si256(avx2_table(kFirstHigh, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), low)),
                                        avx2_table(kFirstLow, _mm256_and_si256(prev1, low))),
                       avx2_table(kSecondHigh, _mm256_and_si256(_mm256_srli_epi16(in, 4), low)));
  __m256i must_continue = _mm256_or_si256(_mm256_subs_epu8(avx2_back<2>(in, before), _mm256_set1_epi8(kThirdFrom)),
                                          _mm256_subs_epu8(avx2_back<3>(in, before), _mm256_set1_epi8(kFourthFrom)));
  return _mm256_xor_si256(pair, _mm256_and_si256(must_continue, _mm256_set1_epi8(static_cast<char>(0x80))));
}

// As ssse3_chunk and ssse3_scan, 32 bytes at a time.
template <bool copying>
__attribute__((target("avx2"))) bool avx2_chunk(const unsigned char *chunk, unsigned char *to, __m256i &before) {
  __m256i in0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(chunk));
  __m256i in1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(chunk + 32));
  if (copying) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(to), in0);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(to + 32), in1);
  }
  __m256i faults = _mm256_or_si256(avx2_faults(in0, before), avx2_faults(in1, in0));
  before = in1;
  return _mm256_testz_si256(faults, faults) != 0;
}

template <bool copying>
__attribute__((target("avx2"))) bool avx2_scan(unsigned char *to, const unsigned char *p, size_t len) {
  __m256i before = _mm256_setzero_si256();
  size_t i = 0;
  for (; i + kChunk <= len; i += kChunk)
    if (!avx2_chunk<copying>(p + i, copying ? to + i : nullptr, before))
      return copy_rest<copying>(to, p, i + kChunk, len);
  copy_rest<copying>(to, p, i, len);
  return avx2_chunk<false>(zero_filled_tail(p + i, len - i).bytes, nullptr, before);
}

#endif

bool copy_valid_portable(unsigned char *to, const unsigned char *p, size_t len) {
  if (len) memcpy(to, p, len);
  return valid_portable(p, len);
}

struct validators {
  sub_utf8_validator list[3];
  size_t count = 0;
};

validators find_validators() {
  validators v;
  v.list[v.count++] = {"portable", valid_portable, copy_valid_portable};
#if defined(SUB_UTF8_X86)
  __builtin_cpu_init();  // in case this runs before the constructors that set it up
  if (__builtin_cpu_supports("ssse3"))
    v.list[v.count++] = {"ssse3", [](const unsigned char *p, size_t len) { return ssse3_scan<false>(nullptr, p, len); },
                         ssse3_scan<true>};
  if (__builtin_cpu_supports("avx2"))
    v.list[v.count++] = {"avx2", [](const unsigned char *p, size_t len) { return avx2_scan<false>(nullptr, p, len); },
                         avx2_scan<true>};
#endif
  return v;
}

const validators &available() {
  static const validators v = find_validators();
  return v;
}

}  // namespace

bool sub_utf8_valid(const unsigned char *p, size_t len) {
  const validators &v = available();
  return v.list[v.count - 1].valid(p, len);
}

bool sub_utf8_copy_valid(unsigned char *to, const unsigned char *p, size_t len) {
  const validators &v = available();
  return v.list[v.count - 1].copy_valid(to, p, len);
}

const sub_utf8_validator *sub_utf8_validators(size_t *count) {
  *count = available().count;
  return available().list;
}
