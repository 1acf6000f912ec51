// One block of bytes checked for strict UTF-8 (the rules of utf8.h) with
// the processor's vector instructions, the state of the block before it
// carried in: the step of the whole-text check, and of any scan that checks
// its text on the way.
//
// The checks follow Keiser and Lemire's "Validating UTF-8 in less than one
// instruction per byte" (2021): every fault of strict UTF-8 shows in a pair
// of neighbouring bytes, so three 16-entry tables, looked up with a byte
// shuffle (NEON's table lookup on Arm) by the high and low half of the byte
// before and the high half of the byte itself, each give the faults that
// part permits, and a fault is a bit that all three permit. What pairs
// cannot show, whether a byte must be the second or third continuation of a
// longer sequence, comes from the bytes two and three places back. A fault
// shows at the byte that breaks the rule, or, for a sequence cut off, at the
// byte after it: a block of zeros after the last one shows a sequence cut
// off by the end of the text.
#pragma once

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#define SUB_UTF8_X86 1
#include <immintrin.h>
#elif defined(__ARM_NEON) && defined(__aarch64__)
// Every 64-bit Arm processor has NEON, so nothing is looked for at run time.
#define SUB_UTF8_NEON 1
#include <arm_neon.h>
#endif

#if defined(SUB_UTF8_X86) || defined(SUB_UTF8_NEON)

namespace sub_utf8_block {

// The faults a pair of bytes (first, second) can show, one bit each.
inline constexpr unsigned char kTooShort = 1 << 0;                         // a lead, then no continuation
inline constexpr unsigned char kTooLong = 1 << 1;                          // ASCII, then a continuation
inline constexpr unsigned char kOverlong3 = 1 << 2;                        // E0, then 80-9F
inline constexpr unsigned char kTooLarge = 1 << 3;                         // F4, then 90-BF; F5-FF, then 90-BF
inline constexpr unsigned char kSurrogate = 1 << 4;                        // ED, then A0-BF
inline constexpr unsigned char kOverlong2 = 1 << 5;                        // C0 or C1, then a continuation
inline constexpr unsigned char kOverlong4 = 1 << 6;                        // F0, then 80-8F; also F5-FF, then 80-8F
inline constexpr unsigned char kTwoConts = 1 << 7;                         // a continuation, then another
inline constexpr unsigned char kCarry = kTooShort | kTooLong | kTwoConts;  // whatever the low half

// clang-format off
// By the high half of the first byte.
alignas(16) inline constexpr unsigned char kFirstHigh[16] = {
    kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,  // 0-7: ASCII
    kTwoConts, kTwoConts, kTwoConts, kTwoConts,                                      // 8-B: continuation
    kTooShort | kOverlong2,                                                          // C
    kTooShort,                                                                       // D
    kTooShort | kOverlong3 | kSurrogate,                                             // E
    kTooShort | kTooLarge | kOverlong4,                                              // F
};

// By the low half of the first byte.
alignas(16) inline constexpr unsigned char kFirstLow[16] = {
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
alignas(16) inline constexpr unsigned char kSecondHigh[16] = {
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
inline constexpr char kThirdFrom = static_cast<char>(0xE0 - 0x80);
inline constexpr char kFourthFrom = static_cast<char>(0xF0 - 0x80);

#if defined(SUB_UTF8_X86)

[[gnu::target("ssse3")]] inline __m128i ssse3_table(const unsigned char *table, __m128i index) {
  return _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i *>(table)), index);
}

// The fault bits of the 16 bytes `in`, `before` being the 16 before them.
[[gnu::target("ssse3")]] inline __m128i ssse3_faults(__m128i in, __m128i before) {
  const __m128i low = _mm_set1_epi8(0x0F);
  __m128i prev1 = _mm_alignr_epi8(in, before, 15);
  __m128i pair = _mm_and_si128(_mm_and_si128(ssse3_table(kFirstHigh, _mm_and_si128(_mm_srli_epi16(prev1, 4), low)),
                                             ssse3_table(kFirstLow, _mm_and_si128(prev1, low))),
                               ssse3_table(kSecondHigh, _mm_and_si128(_mm_srli_epi16(in, 4), low)));
  __m128i must_continue = _mm_or_si128(_mm_subs_epu8(_mm_alignr_epi8(in, before, 14), _mm_set1_epi8(kThirdFrom)),
                                       _mm_subs_epu8(_mm_alignr_epi8(in, before, 13), _mm_set1_epi8(kFourthFrom)));
  return _mm_xor_si128(pair, _mm_and_si128(must_continue, _mm_set1_epi8(static_cast<char>(0x80))));
}

[[gnu::target("avx2")]] inline __m256i avx2_table(const unsigned char *table, __m256i index) {
  return _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(table))),
                             index);
}

// The 32 bytes ending n bytes before the end of `in`: a shuffle works within
// each 16-byte half, so the halves that straddle are put side by side first.
template <int n>
[[gnu::target("avx2")]] inline __m256i avx2_back(__m256i in, __m256i before) {
  return _mm256_alignr_epi8(in, _mm256_permute2x128_si256(before, in, 0x21), 16 - n);
}

// As ssse3_faults, 32 bytes at a time.
[[gnu::target("avx2")]] inline __m256i avx2_faults(__m256i in, __m256i before) {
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

#else

inline uint8x16_t neon_table(const unsigned char *table, uint8x16_t index) {
  return vqtbl1q_u8(vld1q_u8(table), index);
}

// As ssse3_faults, with NEON's table lookup; its shifts work on single bytes,
// so the high halves need no mask.
inline uint8x16_t neon_faults(uint8x16_t in, uint8x16_t before) {
  uint8x16_t prev1 = vextq_u8(before, in, 15);
  uint8x16_t pair = vandq_u8(
      vandq_u8(neon_table(kFirstHigh, vshrq_n_u8(prev1, 4)), neon_table(kFirstLow, vandq_u8(prev1, vdupq_n_u8(0x0F)))),
      neon_table(kSecondHigh, vshrq_n_u8(in, 4)));
  uint8x16_t must_continue =
      vorrq_u8(vqsubq_u8(vextq_u8(before, in, 14), vdupq_n_u8(static_cast<unsigned char>(kThirdFrom))),
               vqsubq_u8(vextq_u8(before, in, 13), vdupq_n_u8(static_cast<unsigned char>(kFourthFrom))));
  return veorq_u8(pair, vandq_u8(must_continue, vdupq_n_u8(0x80)));
}

#endif

}  // namespace sub_utf8_block

#endif
