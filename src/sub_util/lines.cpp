/*
 * Finds line ends in a text held in memory by turning blocks of up to 64 bytes into bit masks,
 * with a portable, SSE2 or AVX2 scanner. The scanners only mark bytes that may matter;
 * terminator_length then settles whether a marked byte ends a line. advance is the reader's slower
 * path, taken when the inline code in the header meets a NUL, a possible terminator at a block's
 * edge or the end of the text, and skip_to then brings the masks back in step with the position.
 * sub_split_lines runs such a reader and copies the lines it yields.
 */
#include "sub_util/lines.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#define SUB_LINES_X86 1
#include <immintrin.h>
#endif

#include "sub_util/strings.h"
#include "sub_util/ways.h"

namespace {

// A NUL ends no line, but it is marked so that advance can tell where a NUL-terminated copy of the
// line would stop.
bool is_candidate(unsigned char c) { return c == '\n' || c == '\r' || c == 0xE2 || c == 0; }

// The candidates of [p, p + n), and with WithDashes its '-' bytes as well,
// byte by byte: the last bytes of a text, and processors without SSE2.
template <bool WithDashes>
uint64_t scan_portable(const char *p, size_t n, uint64_t *dashes) {
  uint64_t mask = 0, found = 0;
  for (size_t i = 0; i < n; i++) {
    // The 64-bit one matters: i goes up to 63, past the width of an int.
    if (is_candidate(static_cast<unsigned char>(p[i]))) mask |= uint64_t{1} << i;
    if (WithDashes && p[i] == '-') found |= uint64_t{1} << i;
  }
  if constexpr (WithDashes) *dashes = found;
  return mask;
}

#if defined(SUB_LINES_X86)

// One part of a full block at 16 bytes a vector: bit i set where byte i of
// the part at p is a candidate, and with WithDashes where it is '-', to
// *dashes.
struct sse2_part {
  static constexpr int kWidth = 16;
  template <bool WithDashes>
  static uint64_t scan(const char *p, uint64_t *dashes) {
    // Unaligned, since a block may start at any byte, such as right after a terminator.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i hit =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))),
                     _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xE2))),
                                  _mm_cmpeq_epi8(v, _mm_setzero_si128())));
    if constexpr (WithDashes) *dashes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('-'))));
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
  }
};

// The same at 32 bytes a vector.
struct avx2_part {
  static constexpr int kWidth = 32;
  template <bool WithDashes>
  [[gnu::target("avx2")]] static uint64_t scan(const char *p, uint64_t *dashes) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    const __m256i hit = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n')), _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r'))),
        _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(0xE2))),
                        _mm256_cmpeq_epi8(v, _mm256_setzero_si256())));
    if constexpr (WithDashes)
      *dashes = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('-'))));
    // The mask comes back as an int that is negative when byte 31 matches; without the cast to
    // uint32_t, widening it would set the upper 32 bits too.
    return static_cast<uint32_t>(_mm256_movemask_epi8(hit));
  }
};

// A full block as 64 / kWidth parts, held once for both widths: the entry
// points below, flattened (in the width's target), have every step inlined.
template <class Part, bool WithDashes>
uint64_t scan_parts(const char *p, size_t n, uint64_t *dashes) {
  // A shorter block goes byte by byte, because whole vectors would read past the end of the text.
  if (n != 64) return scan_portable<WithDashes>(p, n, dashes);
  uint64_t mask = 0, found = 0;
  for (int i = 0; i < 64 / Part::kWidth; i++) {
    uint64_t part_dashes = 0;
    // With 16-byte parts, byte 5 of part 2 becomes bit 37 of the block.
    mask |= Part::template scan<WithDashes>(p + Part::kWidth * i, &part_dashes) << (Part::kWidth * i);
    found |= part_dashes << (Part::kWidth * i);
  }
  if constexpr (WithDashes) *dashes = found;
  return mask;
}

template <bool WithDashes>
uint64_t scan_sse2(const char *p, size_t n, uint64_t *dashes) {
  return scan_parts<sse2_part, WithDashes>(p, n, dashes);
}

template <bool WithDashes>
[[gnu::target("avx2"), gnu::flatten]] uint64_t scan_avx2(const char *p, size_t n, uint64_t *dashes) {
  return scan_parts<avx2_part, WithDashes>(p, n, dashes);
}

#endif

template <uint64_t (*Scan)(const char *, size_t, uint64_t *)>
uint64_t candidates_only(const char *p, size_t n) {
  // Null is fine here: the scans without dashes never write through the pointer.
  return Scan(p, n, nullptr);
}

// Every way this build has, the portable one first and the fastest last.
constexpr sub_ways<sub_line_scanner>::candidate kScanners[] = {
    {sub_cpu_need::nothing, {"portable", candidates_only<scan_portable<false>>, scan_portable<true>}},
#if defined(SUB_LINES_X86)
    {sub_cpu_need::nothing, {"sse2", candidates_only<scan_sse2<false>>, scan_sse2<true>}},
    {sub_cpu_need::avx2, {"avx2", candidates_only<scan_avx2<false>>, scan_avx2<true>}},
#endif
};

const sub_ways<sub_line_scanner> &scanners() {
  static const sub_ways<sub_line_scanner> ways(kScanners);
  return ways;
}

}  // namespace

const sub_line_scanner &sub_line_scanner_chosen() { return scanners().chosen(); }

const sub_line_scanner *sub_line_scanners(size_t *count) { return scanners().list(count); }

namespace {

// Length of the terminator that begins at p, or 0.
size_t terminator_length(const char *p, const char *end) {
  size_t left = static_cast<size_t>(end - p);
  switch (static_cast<unsigned char>(p[0])) {
    case '\n': return 1;
    case '\r':
      // Tested before the shorter forms, so CR CR LF ends one line; CR CR followed by anything
      // else ends two, one for each CR.
      if (left >= 3 && p[1] == '\r' && p[2] == '\n') return 3;
      if (left >= 2 && p[1] == '\n') return 2;
      return 1;
    case 0xE2:
      return (left >= 3 && static_cast<unsigned char>(p[1]) == 0x80 && static_cast<unsigned char>(p[2]) == 0xA8) ? 3
                                                                                                                 : 0;
    default: return 0;
  }
}

}  // namespace

template <bool NoteDashes>
void sub_line_reader_of<NoteDashes>::skip_to(const char *p) {
  if (p >= scanned_) {
    // The terminator reached the block's end or ran past it. With CR at byte 63 and LF at byte 64,
    // the next block starts at byte 65, so the LF is not taken for another line end.
    candidates_ = 0;
    scanned_ = p;
  } else {
    // Here p lies inside the block, so the shift stays below 64.
    candidates_ &= ~uint64_t{0} << (p - block_);
  }
}

template <bool NoteDashes>
bool sub_line_reader_of<NoteDashes>::advance(std::string_view &line, size_t &cstr_len) {
  if (done_) return false;
  const char *start = pos_;
  const char *nul = nullptr;
  for (;;) {
    const char *p = next_candidate();
    if (!p) {
      line = std::string_view(start, static_cast<size_t>(end_ - start));
      // No terminator follows, so the dashes still unspent in this block belong to this last line.
      if constexpr (NoteDashes) line_dash_ = dash_before_block_ | (dashes_ != 0);
      done_ = true;
      break;
    }
    if (*p == '\0') {
      // Only the first NUL counts, and the line itself goes on to its terminator.
      if (!nul) nul = p;
      continue;
    }
    if (size_t term = terminator_length(p, end_)) {
      line = std::string_view(start, static_cast<size_t>(p - start));
      // For a terminator at byte 63 the shift gives 0, and subtracting 1 sets all 64 bits.
      if constexpr (NoteDashes) note_line_dashes((uint64_t{2} << (p - block_)) - 1);
      pos_ = p + term;
      skip_to(pos_);
      break;
    }
  }
  cstr_len = nul ? static_cast<size_t>(nul - start) : line.size();
  return true;
}

// The member functions defined here are not visible to users of the header, so both kinds of
// reader are instantiated for them to link against.
template class sub_line_reader_of<false>;
template class sub_line_reader_of<true>;

char **sub_split_lines(const char *buf, size_t len, int *count) {
  char **lines = nullptr;
  int n = 0, cap = 0;
  // A null buffer reads as one empty line, which is stored below as a null entry.
  sub_line_reader reader(buf ? buf : "", buf ? len : 0);
  std::string_view line;
  bool more = reader.next(line);
  while (more) {
    std::string_view current = line;
    // Reading one line ahead shows whether current is the last; current stays valid, being a view
    // into the buffer.
    more = reader.next(line);
    if (n >= cap) {
      // The last line grows the array by one entry only.
      int grown = !more ? n + 1 : (cap ? cap * 2 : 64);
      if (cap > INT32_MAX / 2) grown = -1;
      auto *bigger =
          grown > 0 ? static_cast<char **>(realloc(lines, sizeof(char *) * static_cast<size_t>(grown))) : nullptr;
      if (!bigger) {
        // A failed realloc leaves the old array in place, so it and its n copies are released
        // here.
        sub_free_lines(lines, n);
        return nullptr;
      }
      lines = bigger;
      cap = grown;
    }
    lines[n++] = buf ? sub_strndup(current.data(), current.size()) : nullptr;
  }
  *count = n;
  return lines;
}

void sub_free_lines(char **lines, int count) {
  if (!lines) return;
  for (int i = 0; i < count; i++) free(lines[i]);
  free(lines);
}
