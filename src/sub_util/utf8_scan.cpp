// Whole texts checked for strict UTF-8 a block at a time (utf8_block.h),
// or byte by byte where the processor has no vector step.
#include "sub_util/utf8_scan.h"

#include <cstdint>
#include <cstring>

#include "sub_util/utf8.h"
#include "sub_util/utf8_block.h"
#include "sub_util/ways.h"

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

#if defined(SUB_UTF8_X86) || defined(SUB_UTF8_NEON)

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

#if defined(SUB_UTF8_X86)

using sub_utf8_block::avx2_faults;
using sub_utf8_block::ssse3_faults;

// The chunk steps at 16 bytes a vector: `before` holds the 16 bytes before
// a chunk, and then its last 16.
struct ssse3_chunks {
  __m128i before;
  __m128i zeros;  // the 0 bytes of the chunks copied so far

  [[gnu::target("ssse3")]] void start() { before = zeros = _mm_setzero_si128(); }
  // Whether the 64 bytes at chunk are free of faults, with a copy of them
  // stored at `to` and their 0 bytes noted on the way when copying.
  template <bool copying>
  [[gnu::target("ssse3")]] bool step(const unsigned char *chunk, unsigned char *to) {
    __m128i faults = _mm_setzero_si128();
    for (size_t k = 0; k < kChunk; k += 16) {
      __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chunk + k));
      if (copying) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + k), in);
        zeros = _mm_or_si128(zeros, _mm_cmpeq_epi8(in, _mm_setzero_si128()));
      }
      faults = _mm_or_si128(faults, ssse3_faults(in, before));
      before = in;
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi8(faults, _mm_setzero_si128())) == 0xFFFF;
  }
  [[gnu::target("ssse3")]] bool copied_a_nul() const { return _mm_movemask_epi8(zeros) != 0; }
};

// The same at 32 bytes a vector.
struct avx2_chunks {
  __m256i before;
  __m256i zeros;

  [[gnu::target("avx2")]] void start() { before = zeros = _mm256_setzero_si256(); }
  template <bool copying>
  [[gnu::target("avx2")]] bool step(const unsigned char *chunk, unsigned char *to) {
    __m256i in0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(chunk));
    __m256i in1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(chunk + 32));
    if (copying) {
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(to), in0);
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(to + 32), in1);
      __m256i zero = _mm256_setzero_si256();
      zeros = _mm256_or_si256(zeros, _mm256_or_si256(_mm256_cmpeq_epi8(in0, zero), _mm256_cmpeq_epi8(in1, zero)));
    }
    __m256i faults = _mm256_or_si256(avx2_faults(in0, before), avx2_faults(in1, in0));
    before = in1;
    return _mm256_testz_si256(faults, faults) != 0;
  }
  [[gnu::target("avx2")]] bool copied_a_nul() const { return _mm256_testz_si256(zeros, zeros) == 0; }
};

#else

using sub_utf8_block::neon_faults;

// The same with NEON, 16 bytes a vector. A 0 byte is the smallest there is,
// so one minimum per vector keeps the copy's watch for one.
struct neon_chunks {
  uint8x16_t before;
  uint8x16_t smallest;  // the smallest byte at each place of the chunks copied so far

  void start() {
    before = vdupq_n_u8(0);
    smallest = vdupq_n_u8(0xFF);
  }
  template <bool copying>
  bool step(const unsigned char *chunk, unsigned char *to) {
    uint8x16_t faults = vdupq_n_u8(0);
    for (size_t k = 0; k < kChunk; k += 16) {
      uint8x16_t in = vld1q_u8(chunk + k);
      if (copying) {
        vst1q_u8(to + k, in);
        smallest = vminq_u8(smallest, in);
      }
      faults = vorrq_u8(faults, neon_faults(in, before));
      before = in;
    }
    return vmaxvq_u8(faults) == 0;
  }
  bool copied_a_nul() const { return vminvq_u8(smallest) == 0; }
};

#endif

// Whether the len bytes at p are strict UTF-8, copying all of them to `to`
// when copying, and then telling in *nul_free whether none of them is 0.
// Held once for every kind of vector: the entry points below, flattened
// (in the vector width's target on x86), have every step inlined into the
// loop.
template <class Chunks, bool copying>
bool scan(unsigned char *to, const unsigned char *p, size_t len, bool *nul_free) {
  Chunks chunks;
  chunks.start();
  size_t i = 0;
  for (; i + kChunk <= len; i += kChunk)
    if (!chunks.template step<copying>(p + i, copying ? to + i : nullptr))
      return copy_rest<copying>(to, p, i + kChunk, len);
  copy_rest<copying>(to, p, i, len);
  // The tail is checked from a zero-filled copy, so its own bytes are
  // looked at for a 0.
  if (!chunks.template step<false>(zero_filled_tail(p + i, len - i).bytes, nullptr)) return false;
  if (copying) *nul_free = !chunks.copied_a_nul() && (i == len || !memchr(p + i, 0, len - i));
  return true;
}

#if defined(SUB_UTF8_X86)

template <bool copying>
[[gnu::target("ssse3"), gnu::flatten]] bool ssse3_scan(unsigned char *to, const unsigned char *p, size_t len,
                                                       bool *nul_free) {
  return scan<ssse3_chunks, copying>(to, p, len, nul_free);
}

template <bool copying>
[[gnu::target("avx2"), gnu::flatten]] bool avx2_scan(unsigned char *to, const unsigned char *p, size_t len,
                                                     bool *nul_free) {
  return scan<avx2_chunks, copying>(to, p, len, nul_free);
}

#else

template <bool copying>
[[gnu::flatten]] bool neon_scan(unsigned char *to, const unsigned char *p, size_t len, bool *nul_free) {
  return scan<neon_chunks, copying>(to, p, len, nul_free);
}

#endif

#endif

bool copy_valid_portable(unsigned char *to, const unsigned char *p, size_t len, bool *nul_free) {
  if (len) memcpy(to, p, len);
  if (!valid_portable(p, len)) return false;
  *nul_free = len == 0 || !memchr(p, 0, len);
  return true;
}

// The verdict alone, from a scan made not to copy.
template <bool (*Scan)(unsigned char *, const unsigned char *, size_t, bool *)>
bool verdict_only(const unsigned char *p, size_t len) {
  return Scan(nullptr, p, len, nullptr);
}

// Every way this build has, the portable one first and the fastest last.
constexpr sub_ways<sub_utf8_validator>::candidate kValidators[] = {
    {sub_cpu_need::nothing, {"portable", valid_portable, copy_valid_portable}},
#if defined(SUB_UTF8_X86)
    {sub_cpu_need::ssse3, {"ssse3", verdict_only<ssse3_scan<false>>, ssse3_scan<true>}},
    {sub_cpu_need::avx2, {"avx2", verdict_only<avx2_scan<false>>, avx2_scan<true>}},
#elif defined(SUB_UTF8_NEON)
    {sub_cpu_need::nothing, {"neon", verdict_only<neon_scan<false>>, neon_scan<true>}},
#endif
};

const sub_ways<sub_utf8_validator> &validators() {
  static const sub_ways<sub_utf8_validator> ways(kValidators);
  return ways;
}

}  // namespace

bool sub_utf8_valid(const unsigned char *p, size_t len) { return validators().chosen().valid(p, len); }

bool sub_utf8_copy_valid(unsigned char *to, const unsigned char *p, size_t len, bool *nul_free) {
  return validators().chosen().copy_valid(to, p, len, nul_free);
}

const sub_utf8_validator *sub_utf8_validators(size_t *count) { return validators().list(count); }
