// Single-byte code pages: bytes 00-7F are ASCII, 80-FF come from the page's
// table. Windows-1255 and -1258 also compose a letter with the combining mark
// after it, so a letter waits for the next byte before it is written.
#include <algorithm>
#include <bit>
#include <cstring>

#include "sub_charset/decoders.h"

using sub_charset_data::composition;
using sub_charset_data::single_byte_page;

namespace {

bool by_base_and_mark(const composition &a, const composition &b) {
  return a.base != b.base ? a.base < b.base : a.mark < b.mark;
}

// The letter `base` and `mark` make, or 0.
uint16_t composed(const single_byte_page &page, uint32_t base, uint32_t mark) {
  const composition *end = page.compositions + page.composition_count;
  composition key{static_cast<uint16_t>(base), static_cast<uint16_t>(mark), 0};
  const composition *hit = std::lower_bound(page.compositions, end, key, by_base_and_mark);
  return hit != end && hit->base == key.base && hit->mark == key.mark ? hit->composed : 0;
}

bool takes_marks(const single_byte_page &page, uint32_t cp) {
  const composition *end = page.compositions + page.composition_count;
  composition key{static_cast<uint16_t>(cp), 0, 0};
  const composition *hit = std::lower_bound(page.compositions, end, key, by_base_and_mark);
  return hit != end && hit->base == cp;
}

// The code point of a byte, or -1 where the page leaves it undefined (byte
// 00 is U+0000).
int32_t code_point(const single_byte_page &page, unsigned char c) {
  if (c < 0x80) return c;
  return page.high[c - 0x80] ? page.high[c - 0x80] : -1;
}

sub_decode_step decode_composing(const single_byte_page &page, const unsigned char *in, size_t len, char *out) {
  size_t w = 0;
  uint32_t pending = 0;  // a letter that may still take a mark, or 0
  for (size_t i = 0; i < len; i++) {
    int32_t cp = code_point(page, in[i]);
    if (cp < 0) {
      // The letter before an undefined byte is kept.
      if (pending) w += sub_put_utf8(out + w, pending);
      return {i, w, SUB_DECODE_INVALID};
    }
    auto c = static_cast<uint32_t>(cp);
    if (pending) {
      if (uint16_t letter = composed(page, pending, c)) {
        pending = letter;
        continue;
      }
      w += sub_put_utf8(out + w, pending);
      pending = 0;
    }
    if (takes_marks(page, c))
      pending = c;
    else
      w += sub_put_utf8(out + w, c);
  }
  if (pending) w += sub_put_utf8(out + w, pending);
  return {len, w, SUB_DECODE_END};
}

}  // namespace

size_t sub_single_byte_bound(const single_byte_page &page, const unsigned char *in, size_t len) {
  unsigned char width[256];  // U+FFFD where undefined; composing only shortens
  for (unsigned c = 0; c < 256; c++) {
    int32_t cp = code_point(page, static_cast<unsigned char>(c));
    width[c] = cp < 0x80 ? (cp < 0 ? 3 : 1) : cp < 0x800 ? 2 : 3;
  }
  // On most pages bytes C0-FF are letters of two bytes of UTF-8 each: a
  // block whose bytes are ASCII or C0-FF is then counted by its bits alone.
  bool upper_two = std::all_of(width + 0xC0, width + 0x100, [](unsigned char n) { return n == 2; });
  const uint64_t high_bits = 0x8080808080808080ull;
  size_t i = 0, bound = 0;
  for (; len - i >= 8; i += 8) {
    uint64_t block;
    memcpy(&block, in + i, 8);
    uint64_t high = block & high_bits;
    // No byte 80-BF: one byte for each, and one more for each high byte.
    if (!high || (upper_two && !(high & ~(block << 1)))) {
      bound += 8 + static_cast<size_t>(((high >> 7) * 0x0101010101010101ull) >> 56);
      continue;
    }
    for (size_t k = 0; k < 8; k++) bound += width[in[i + k]];
  }
  for (; i < len; i++) bound += width[in[i]];
  return bound;
}

// A byte's entry: its UTF-8 (at most 3 bytes, a page's code points all being
// in the BMP) in memory order, then a byte with the UTF-8's length in its top
// 3 bits and kDefined where the page defines the byte; 0 where it does not.
// Stored whole, the next entry written over its spare bytes, an entry costs
// one load and one store.
constexpr unsigned char kDefined = 1;
constexpr unsigned kMetaShift = std::endian::native == std::endian::little ? 24 : 0;

uint32_t meta(uint32_t entry) { return (entry >> kMetaShift) & 0xFF; }

sub_decode_step sub_decode_single_byte(const single_byte_page &page, const unsigned char *in, size_t len, char *out) {
  if (page.composition_count) return decode_composing(page, in, len, out);
  uint32_t entry[256];
  for (unsigned c = 0; c < 256; c++) {
    int32_t cp = code_point(page, static_cast<unsigned char>(c));
    unsigned char bytes[4] = {};
    if (cp >= 0) {
      size_t width = sub_put_utf8(reinterpret_cast<char *>(bytes), static_cast<uint32_t>(cp));
      bytes[3] = static_cast<unsigned char>(width << 5 | kDefined);
    }
    memcpy(&entry[c], bytes, 4);
  }
  size_t i = 0, w = 0;
  // Eight bytes at a time: copied as they are when all are ASCII, else
  // through the table, so that text with a letter in every word stays on
  // the fast path. An undefined byte is looked for once per block; a block
  // with one is taken again byte by byte, up to that byte.
  for (; len - i >= 8; i += 8) {
    uint64_t block;
    memcpy(&block, in + i, 8);
    if (!(block & 0x8080808080808080ull)) {
      memcpy(out + w, &block, 8);
      w += 8;
      continue;
    }
    size_t block_w = w;
    uint32_t all = kDefined;
    for (size_t k = 0; k < 8; k++) {
      uint32_t e = entry[in[i + k]];
      memcpy(out + block_w, &e, 4);
      all &= meta(e);
      block_w += meta(e) >> 5;
    }
    if (!all)
      for (size_t k = 0;; k++) {
        uint32_t e = entry[in[i + k]];
        if (!e) return {i + k, w, SUB_DECODE_INVALID};
        memcpy(out + w, &e, 4);
        w += meta(e) >> 5;
      }
    w = block_w;
  }
  for (; i < len; i++) {
    uint32_t e = entry[in[i]];
    if (!e) return {i, w, SUB_DECODE_INVALID};
    memcpy(out + w, &e, 4);
    w += meta(e) >> 5;
  }
  return {len, w, SUB_DECODE_END};
}
