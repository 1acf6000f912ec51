#include "sub_util/decode.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdlib>
#include <cstring>

#include "sub.h"
#include "sub_charset/charset.h"
#include "sub_util/memory.h"
#include "sub_util/state.h"
#include "sub_util/strings.h"
#include "sub_util/utf8_scan.h"

namespace {

struct encoding_alias {
  const char *names[4];
  const char *converter;
};

// Names the host may use, each mapped to the name iconv is asked for. Any
// other name goes to iconv unchanged.
constexpr encoding_alias kAliases[] = {
    {{"utf-8", "utf8"}, "UTF-8"},
    {{"utf-16le", "utf16le"}, "UTF-16LE"},
    {{"utf-16be", "utf16be"}, "UTF-16BE"},
    {{"utf-16", "utf16"}, "UTF-16"},
    {{"cp1251", "windows-1251"}, "CP1251"},
    {{"cp1252", "windows-1252"}, "CP1252"},
    {{"latin1", "iso-8859-1"}, "ISO-8859-1"},
    {{"gbk", "cp936"}, "GBK"},
    {{"gb18030"}, "GB18030"},
    {{"big5", "cp950"}, "BIG5"},
    {{"shift_jis", "shift-jis", "cp932", "sjis"}, "SHIFT_JIS"},
};

// Files with at most this many invalid sequences are still taken as UTF-8.
constexpr size_t kInvalidUtf8Limit = 7;

const char *converter_name(const char *encoding) {
  for (const encoding_alias &alias : kAliases)
    for (const char *name : alias.names)
      if (name && sub_str_ieq(name, encoding)) return alias.converter;
  return encoding;
}

bool store_text(char *text, size_t len) {
  sub_state &st = sub_cur();
  free(st.text);
  st.text = text;
  st.text_len = len;
  st.text_strict_utf8 = st.text_nul_free = false;
  return true;
}

// Stores a copy of the bytes as the text, made by the UTF-8 check, which
// says on the way whether the bytes are strict UTF-8 and hold no 0 byte:
// one pass over them instead of two. Returns the verdict in *strict_utf8
// when asked.
int store_copy(const char *data, size_t len, bool *strict_utf8 = nullptr) {
  if (len > SIZE_MAX - SUB_TEXT_PADDING) return SUB_ERR_NOMEM;
  auto *copy = static_cast<char *>(malloc(len + SUB_TEXT_PADDING));
  if (!copy) return SUB_ERR_NOMEM;
  sub_advise_large_block(copy, len + SUB_TEXT_PADDING);
  bool nul_free = false;
  bool strict = sub_utf8_copy_valid(reinterpret_cast<unsigned char *>(copy),
                                    reinterpret_cast<const unsigned char *>(data), len, &nul_free);
  memset(copy + len, 0, SUB_TEXT_PADDING);
  store_text(copy, len);
  sub_state &st = sub_cur();
  st.text_strict_utf8 = strict;
  st.text_nul_free = strict && nul_free;
  if (strict_utf8) *strict_utf8 = strict;
  return SUB_OK;
}

void warn_replaced(size_t replaced, const char *from) {
  if (replaced)
    sub_warn("encoding: replaced %zu invalid %s in %s with U+FFFD", replaced, replaced == 1 ? "sequence" : "sequences",
             from);
}

// Converts and stores the text; a named conversion reports the replaced
// sequences in one warning.
int convert_and_store(const char *from, const char *data, size_t len) {
  char *out;
  size_t out_len, replaced = 0;
  int rc = sub_convert(from, data, len, &out, &out_len, SUB_ICONV_REPLACE, &replaced);
  if (rc == SUB_ICONV_NOMEM) return SUB_ERR_NOMEM;
  if (rc != 0) {
    sub_set_error("iconv failed for encoding %s", from);
    return SUB_ERR_ENCODING;
  }
  store_text(out, out_len);
  warn_replaced(replaced, from);
  return SUB_OK;
}

// Converts and stores the text from the encoding the guesser names. -1 when
// it names none, names UTF-8 or ASCII (the text is then left to the rules
// without a guess), or names one neither converter knows.
int decode_guessed(const char *data, size_t len, sub_encoding_guess_fn guess) {
  char name[64];
  if (!guess(data, len, name, sizeof name) || sub_str_ieq(name, "UTF-8") || sub_str_ieq(name, "ASCII")) return -1;
  char *out;
  size_t out_len, replaced = 0;
  int rc = sub_convert(name, data, len, &out, &out_len, SUB_ICONV_REPLACE, &replaced);
  if (rc == SUB_ICONV_NOMEM) return SUB_ERR_NOMEM;
  if (rc != 0) return -1;
  store_text(out, out_len);
  sub_warn("encoding: guessed %s (invalid UTF-8)", name);
  warn_replaced(replaced, name);
  return SUB_OK;
}

// Text that is not plausible UTF-8: Windows-1252 when every byte is defined
// there, else ISO-8859-1, which defines every byte.
int decode_legacy(const char *data, size_t len) {
  char *out;
  size_t out_len;
  int rc = sub_convert("CP1252", data, len, &out, &out_len, SUB_ICONV_STRICT, nullptr);
  if (rc == 0) {
    store_text(out, out_len);
    sub_warn("encoding: auto-detected as CP1252 (invalid UTF-8)");
    return SUB_OK;
  }
  if (rc == SUB_ICONV_NOMEM) return SUB_ERR_NOMEM;
  rc = sub_convert("ISO-8859-1", data, len, &out, &out_len, SUB_ICONV_STRICT, nullptr);
  if (rc == 0) {
    store_text(out, out_len);
    sub_warn("encoding: fell back to ISO-8859-1");
    return SUB_OK;
  }
  if (rc == SUB_ICONV_NOMEM) return SUB_ERR_NOMEM;
  sub_warn("encoding: treated as latin1 with possible mojibake");
  return store_copy(data, len);
}

inline bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the run of ASCII bytes at p, the common case, taken 16 bytes at
// a time.
size_t ascii_run(const unsigned char *p, size_t len) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= len; i += 16) {
    int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i)));
    if (high) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(high)));
  }
#endif
  while (i < len && p[i] < 0x80) i++;
  return i;
}

}  // namespace

size_t sub_utf8_count_invalid(const unsigned char *p, size_t len, size_t limit) {
  // Strict UTF-8 has none by the rules below either; the rest is counted.
  if (sub_utf8_valid(p, len)) return 0;
  size_t invalid = 0, i = 0;
  while (i < len) {
    unsigned char c = p[i];
    if (c < 0x80) {
      // Text in other scripts runs from sequence to sequence; only ASCII
      // is worth the block scan.
      i += ascii_run(p + i, len - i);
      continue;
    }
    size_t follow;
    if (c >= 0xC0 && c <= 0xDF) {
      follow = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      follow = 2;
    } else if (c >= 0xF0 && c <= 0xF7) {
      follow = 3;
    } else {
      if (++invalid > limit) return invalid;
      i++;
      continue;
    }
    if (i + follow >= len) return invalid + 1;  // cut off by the end
    for (size_t k = 1; k <= follow; k++) {
      if (!is_continuation(p[i + k])) {
        invalid++;
        break;
      }
    }
    if (invalid > limit) return invalid;
    i += follow + 1;
  }
  return invalid;
}

int sub_decode_to_utf8(const char *data, size_t len, const char *encoding, sub_encoding_guess_fn guess) {
  const auto *bytes = reinterpret_cast<const unsigned char *>(data);
  const char *from = (encoding && *encoding) ? converter_name(encoding) : nullptr;

  // A byte-order mark wins over any name. UTF-32's little-endian mark starts
  // with UTF-16's, so it is looked for first.
  bool strict_utf8 = false;
  if (len >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    return store_copy(data + 3, len - 3, &strict_utf8);
  if (len >= 4 && !memcmp(bytes, "\xFF\xFE\0\0", 4)) return convert_and_store("UTF-32LE", data + 4, len - 4);
  if (len >= 4 && !memcmp(bytes, "\0\0\xFE\xFF", 4)) return convert_and_store("UTF-32BE", data + 4, len - 4);
  if (len >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return convert_and_store("UTF-16BE", data + 2, len - 2);
  if (len >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return convert_and_store("UTF-16LE", data + 2, len - 2);

  if (from && !sub_str_ieq(from, "UTF-8")) return convert_and_store(from, data, len);

  int rc = store_copy(data, len, &strict_utf8);
  if (rc != SUB_OK || strict_utf8) return rc;
  size_t invalid = sub_utf8_count_invalid(bytes, len, kInvalidUtf8Limit);
  if (invalid == 0) return SUB_OK;
  // The copy goes before a conversion, which would hold it beside its own
  // output; a few stray bytes make a second copy, as files seldom have them.
  store_text(nullptr, 0);
  if (!from && guess) {
    rc = decode_guessed(data, len, guess);
    if (rc >= 0) return rc;
  }
  if (invalid > kInvalidUtf8Limit) return decode_legacy(data, len);
  rc = store_copy(data, len);
  // The stray bytes stay as they are, but not without a word.
  if (rc == SUB_OK)
    sub_warn("encoding: kept %zu invalid UTF-8 %s unchanged", invalid, invalid == 1 ? "sequence" : "sequences");
  return rc;
}
