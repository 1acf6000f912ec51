// Conversion of the host's bytes to UTF-8: a converter of the library's own
// for the encodings subtitle files come in (single-byte code pages, the East
// Asian multibyte encodings, UTF-16 and UTF-32), asked first so that a
// platform whose iconv knows only Unicode (Android's) reads them all; any
// other name goes to the platform's iconv. Both give what glibc's iconv
// gives, byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

// How a conversion treats a sequence the source encoding does not define.
enum sub_iconv_policy {
  SUB_ICONV_REPLACE,  // write U+FFFD in its place and carry on
  SUB_ICONV_STRICT,   // fail the whole conversion
};

constexpr int SUB_ICONV_REFUSED = -1;  // unknown name, or an invalid sequence under STRICT
constexpr int SUB_ICONV_NOMEM = -2;

// An encoding of the built-in converter.
struct sub_charset {
  enum kind_t : uint8_t {
    single_byte,
    multibyte,
    utf16,  // a byte-order mark at the start, else little-endian, as glibc
    utf16le,
    utf16be,
    utf32,  // likewise
    utf32le,
    utf32be,
  };
  kind_t kind;
  const void *table;  // a single_byte_page or multibyte_table (charset_tables.h)
};

// Finds the built-in encoding of a name glibc's iconv accepts (its own
// spelling or an alias, any case). Returns false for any other name.
bool sub_charset_find(const char *name, sub_charset *out);

// The conversions below share this contract. They convert len bytes to UTF-8.
// On 0, *out is a new malloc'd buffer ending in SUB_TEXT_PADDING zero bytes
// (the caller frees it), *out_len its length without the NUL, and *replaced
// (when not null) the number of U+FFFD written: one for each invalid
// sequence, after which the conversion goes on a code unit further (two bytes
// in UTF-16, four in UTF-32, else one), and one for a sequence cut off by the
// end. On failure (SUB_ICONV_REFUSED or SUB_ICONV_NOMEM) the outputs are left
// alone.

// With the built-in converter.
int sub_charset_convert(const sub_charset &charset, const char *in, size_t len, char **out, size_t *out_len,
                        sub_iconv_policy policy, size_t *replaced);

// With the platform's iconv, asked for `from` as it is spelled.
int iconv_convert(const char *from, const char *in, size_t len, char **out, size_t *out_len, sub_iconv_policy policy,
                  size_t *replaced);

// With the built-in converter when it knows the name, else with iconv.
int sub_convert(const char *from, const char *in, size_t len, char **out, size_t *out_len, sub_iconv_policy policy,
                size_t *replaced);
