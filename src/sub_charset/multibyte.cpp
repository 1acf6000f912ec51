// The East Asian multibyte encodings: a byte below the table's leads is a
// character of its own; a lead starts a two-byte sequence, or in EUC-JP
// (8F) a three-byte one, or in GB18030 (a lead and a digit) a four-byte one.
#include <algorithm>

#include "sub_charset/decoders.h"

using namespace sub_charset_data;

namespace {

// The cell of byte b in a row: a code point, a kWide index, kInvalidWhole,
// or 0 where invalid.
uint16_t cell(const multibyte_row &row, unsigned char b) {
  return b >= row.lo && b <= row.hi ? kPool[row.offset + b - row.lo] : 0;
}

// The code point of a GB18030 four-byte sequence, or 0 where invalid.
uint32_t four_byte(const multibyte_table &table, const unsigned char *s) {
  if (s[2] < 0x81 || s[2] > 0xFE || s[3] < 0x30 || s[3] > 0x39) return 0;
  uint32_t index = ((s[0] - 0x81u) * 10 + (s[1] - 0x30u)) * 1260 + (s[2] - 0x81u) * 10 + (s[3] - 0x30u);
  const four_byte_range *end = table.four + table.four_count;
  const four_byte_range *r =
      std::upper_bound(table.four, end, index, [](uint32_t i, const four_byte_range &range) { return i < range.hi; });
  return r != end && index >= r->lo ? r->first + (index - r->lo) : 0;
}

size_t put_cell(char *out, uint16_t value) {
  if (value < kWideBase || value >= 0xE000) return sub_put_utf8(out, value);
  const wide_value &wide = kWide[value - kWideBase];
  size_t n = sub_put_utf8(out, wide.first);
  return wide.second ? n + sub_put_utf8(out + n, wide.second) : n;
}

}  // namespace

sub_decode_step sub_decode_multibyte(const multibyte_table &table, const unsigned char *in, size_t len, char *out) {
  // The bytes below 80 that the table reads otherwise; runs of the others
  // are copied as they are, unless there are more than two.
  unsigned char own[2] = {0x80, 0x80};
  size_t owns = 0;
  if (!table.ascii_as_is)
    for (unsigned c = 0; c < 0x80; c++) {
      if (table.single[c] == c) continue;
      if (owns < 2) own[owns] = static_cast<unsigned char>(c);
      owns++;
    }
  const bool copies_runs = owns <= 2;
  size_t i = 0, w = 0;
  while (i < len) {
    unsigned char c = in[i];
    if (c < 0x80 && copies_runs && c != own[0] && c != own[1]) {
      size_t run = sub_copy_ascii_run(in + i, len - i, out + w, own);
      i += run;
      w += run;
      continue;
    }
    uint16_t single = table.single[c];
    if (single < kInvalid) {
      w += sub_put_utf8(out + w, single);
      i++;
      continue;
    }
    if (single == kInvalid) return {i, w, SUB_DECODE_INVALID};
    if (len - i < 2) return {i, w, SUB_DECODE_CUT};
    unsigned char second = in[i + 1];
    size_t n = 2;
    uint16_t value;
    if (c == table.third_lead) {
      const multibyte_row &row = second >= 0x80 ? table.third[second - 0x80] : kNoRow;
      if (row.offset == kNoRow.offset) return {i, w, SUB_DECODE_INVALID};
      if (len - i < 3) return {i, w, SUB_DECODE_CUT};
      value = cell(row, in[i + 2]);
      n = 3;
    } else if (table.four && second >= 0x30 && second <= 0x39) {
      if (len - i < 4) return {i, w, SUB_DECODE_CUT};
      uint32_t cp = four_byte(table, in + i);
      if (!cp) return {i, w, SUB_DECODE_INVALID};
      w += sub_put_utf8(out + w, cp);
      i += 4;
      continue;
    } else {
      value = cell(table.rows[c - 0x80], second);
    }
    if (!value) return {i, w, SUB_DECODE_INVALID};
    if (value == kInvalidWhole) return {i + n, w, SUB_DECODE_INVALID_WHOLE};
    w += put_cell(out + w, value);
    i += n;
  }
  return {len, w, SUB_DECODE_END};
}
