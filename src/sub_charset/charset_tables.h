// The data of the built-in converter, written by scripts/gen-charsets.py into
// charset_tables.cpp from what glibc's iconv gives for every byte sequence.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sub_charset_data {

// A letter and the combining mark after it, written as one precomposed
// letter (Windows-1255 and Windows-1258 compose as they decode).
struct composition {
  uint16_t base, mark, composed;
};

struct single_byte_page {
  const char *const *names;         // glibc's name first, then its aliases; null-terminated
  const composition *compositions;  // sorted by base, then mark
  uint16_t composition_count;
  uint16_t high[128];  // code points of bytes 80-FF, 0 where undefined; 00-7F are ASCII
};

// The code points of the sequences that start with one byte (or, for a
// third byte, one pair of bytes): kPool[offset + b - lo] for b in lo..hi,
// 0 where the sequence is invalid. A row with lo > hi has no valid sequence,
// but its prefix is still cut short when the input ends after it; a prefix
// that is invalid even then has kNoRow.
struct multibyte_row {
  uint32_t offset;
  uint8_t lo, hi;
};
constexpr multibyte_row kNoRow = {UINT32_MAX, 1, 0};

// A pool value for a sequence glibc reads whole and then calls invalid (one
// cell of its UHC): replaced by one U+FFFD, the byte after it kept.
constexpr uint16_t kInvalidWhole = 0xFFFF;

// Pool values D800-DFFF (never a decoded code point) index kWide: a code
// point beyond the BMP, or a pair of them (Big5-HKSCS), second 0 when single.
constexpr uint16_t kWideBase = 0xD800;
struct wide_value {
  uint32_t first, second;
};

// GB18030 four-byte sequences by their linear index
// ((b1-81)*10 + (b2-30))*1260 + (b3-81)*10 + (b4-30), a run of consecutive
// code points from `first` over [lo, hi).
struct four_byte_range {
  uint32_t lo, hi, first;
};

constexpr uint16_t kLead = 0xFFFF;     // the byte starts a longer sequence
constexpr uint16_t kInvalid = 0xFFFE;  // the byte is invalid on its own

struct multibyte_table {
  const char *const *names;
  bool ascii_as_is;             // bytes 00-7F are ASCII (Shift_JIS has yen and overline)
  uint16_t single[256];         // code point of a one-byte sequence, kLead or kInvalid
  multibyte_row rows[128];      // two-byte sequences, by lead byte - 80
  uint8_t third_lead;           // the lead of three-byte sequences (EUC-JP's 8F), or 0
  const multibyte_row *third;   // by second byte - 80
  const four_byte_range *four;  // GB18030's four-byte sequences, sorted
  uint32_t four_count;
};

extern const single_byte_page kSingleBytePages[];
extern const size_t kSingleBytePageCount;
extern const multibyte_table kMultibyteTables[];
extern const size_t kMultibyteTableCount;
extern const uint16_t kPool[];
extern const wide_value kWide[];

}  // namespace sub_charset_data
