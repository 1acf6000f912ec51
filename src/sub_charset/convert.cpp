// The two converters behind sub_convert, the built-in one and the platform's
// iconv, and the output buffer they share.
#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "sub_charset/charset.h"
#include "sub_charset/decoders.h"
#include "sub_util/memory.h"
#include "sub_util/state.h"
#include "sub_util/strings.h"

using namespace sub_charset_data;

namespace {

struct unicode_name {
  const char *name;
  sub_charset::kind_t kind;
};

// glibc's names for the Unicode encodings it builds in.
constexpr unicode_name kUnicodeNames[] = {
    {"UTF-16", sub_charset::utf16},    {"UTF16", sub_charset::utf16},      {"UTF-16LE", sub_charset::utf16le},
    {"UTF16LE", sub_charset::utf16le}, {"UTF-16BE", sub_charset::utf16be}, {"UTF16BE", sub_charset::utf16be},
    {"UTF-32", sub_charset::utf32},    {"UTF32", sub_charset::utf32},      {"UTF-32LE", sub_charset::utf32le},
    {"UTF32LE", sub_charset::utf32le}, {"UTF-32BE", sub_charset::utf32be}, {"UTF32BE", sub_charset::utf32be},
};

bool has_name(const char *const *names, const char *name) {
  for (; *names; names++)
    if (sub_str_ieq(*names, name)) return true;
  return false;
}

struct malloc_buffer {
  char *data = nullptr;
  ~malloc_buffer() { free(data); }
  char *release() {
    char *p = data;
    data = nullptr;
    return p;
  }
};

// Doubles the buffer; the first `used` bytes are kept.
bool grow(malloc_buffer &buf, size_t &cap) {
  auto *p = static_cast<char *>(realloc(buf.data, cap * 2));
  if (!p) return false;
  buf.data = p;
  cap *= 2;
  return true;
}

// Pads the text with zero bytes and hands it out, replaced by a buffer of
// exactly its size when much of it is spare (conversions are sized for the
// worst case).
void hand_out(malloc_buffer &buf, size_t used, size_t cap, char **out, size_t *out_len) {
  memset(buf.data + used, 0, SUB_TEXT_PADDING);
  char *text = buf.release();
  if (cap - used >= 4096)
    if (auto *p = static_cast<char *>(realloc(text, used + SUB_TEXT_PADDING))) text = p;
  *out = text;
  *out_len = used;
}

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// The code unit a conversion steps over after an invalid sequence.
size_t skip_width(sub_charset::kind_t kind) {
  switch (kind) {
    case sub_charset::utf16:
    case sub_charset::utf16le:
    case sub_charset::utf16be: return 2;
    case sub_charset::utf32:
    case sub_charset::utf32le:
    case sub_charset::utf32be: return 4;
    default: return 1;
  }
}

// The same for the platform's converter, from the name.
size_t skip_width(const char *from) {
  if (sub_str_istart(from, "UTF-16") || sub_str_istart(from, "UCS-2")) return 2;
  if (sub_str_istart(from, "UTF-32") || sub_str_istart(from, "UCS-4")) return 4;
  return 1;
}

// Takes a byte-order mark off the input where the encoding looks for one
// (UTF-16, UTF-32) and gives the byte order to read in: little-endian until a
// big-endian mark is seen. As glibc does, a mark is looked for at the start
// and again after every invalid sequence.
sub_charset::kind_t take_byte_order_mark(sub_charset::kind_t kind, const unsigned char *&in, size_t &len,
                                         bool &big_endian) {
  size_t width = kind == sub_charset::utf16 ? 2 : 4;
  const char *le = width == 2 ? "\xFF\xFE" : "\xFF\xFE\0\0", *be = width == 2 ? "\xFE\xFF" : "\0\0\xFE\xFF";
  if (len >= width && (!memcmp(in, le, width) || !memcmp(in, be, width))) {
    big_endian = big_endian || !memcmp(in, be, width);
    in += width;
    len -= width;
  }
  if (width == 2) return big_endian ? sub_charset::utf16be : sub_charset::utf16le;
  return big_endian ? sub_charset::utf32be : sub_charset::utf32le;
}

sub_decode_step decode(const sub_charset &charset, sub_charset::kind_t kind, const unsigned char *in, size_t len,
                       char *out) {
  switch (kind) {
    case sub_charset::single_byte:
      return sub_decode_single_byte(*static_cast<const single_byte_page *>(charset.table), in, len, out);
    case sub_charset::multibyte:
      return sub_decode_multibyte(*static_cast<const multibyte_table *>(charset.table), in, len, out);
    case sub_charset::utf16be:
    case sub_charset::utf16le: return sub_decode_utf16(kind == sub_charset::utf16be, in, len, out);
    default: return sub_decode_utf32(kind == sub_charset::utf32be, in, len, out);
  }
}

// The size to allocate for the UTF-8 of the bytes. Shrinking an allocation
// much too large costs more than counting first where counting is cheap.
size_t output_bound(const sub_charset &charset, const unsigned char *in, size_t len) {
  switch (charset.kind) {
    case sub_charset::single_byte:
      return sub_single_byte_bound(*static_cast<const single_byte_page *>(charset.table), in, len);
    case sub_charset::utf16be: return sub_utf16_bound(true, in, len);
    case sub_charset::utf16le: return sub_utf16_bound(false, in, len);
    case sub_charset::utf16:  // either byte order, which a mark may change
      return len / 2 * 3 + 3;
    default: return 3 * len;
  }
}

// Closes the converter however the conversion ends.
struct iconv_handle {
  iconv_t cd;
  ~iconv_handle() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
};

}  // namespace

bool sub_charset_find(const char *name, sub_charset *out) {
  for (size_t i = 0; i < kSingleBytePageCount; i++)
    if (has_name(kSingleBytePages[i].names, name)) return *out = {sub_charset::single_byte, &kSingleBytePages[i]}, true;
  for (size_t i = 0; i < kMultibyteTableCount; i++)
    if (has_name(kMultibyteTables[i].names, name)) return *out = {sub_charset::multibyte, &kMultibyteTables[i]}, true;
  for (const unicode_name &u : kUnicodeNames)
    if (sub_str_ieq(u.name, name)) return *out = {u.kind, nullptr}, true;
  return false;
}

int sub_charset_convert(const sub_charset &charset, const char *in, size_t len, char **out, size_t *out_len,
                        sub_iconv_policy policy, size_t *replaced) {
  // No input byte gives more than 3 bytes of UTF-8, U+FFFD included.
  if (len > (SIZE_MAX - SUB_TEXT_PADDING) / 3) return SUB_ICONV_NOMEM;
  size_t cap = output_bound(charset, reinterpret_cast<const unsigned char *>(in), len) + SUB_TEXT_PADDING;
  malloc_buffer buf;
  buf.data = static_cast<char *>(malloc(cap));
  if (!buf.data) return SUB_ICONV_NOMEM;
  sub_advise_large_block(buf.data, cap);

  const auto *src = reinterpret_cast<const unsigned char *>(in);
  size_t left = len;
  sub_charset::kind_t kind = charset.kind;
  const bool looks_for_marks = kind == sub_charset::utf16 || kind == sub_charset::utf32;
  bool big_endian = false;
  const size_t skip = skip_width(kind);
  size_t used = 0, bad = 0;
  for (;;) {
    if (looks_for_marks) kind = take_byte_order_mark(charset.kind, src, left, big_endian);
    sub_decode_step step = decode(charset, kind, src, left, buf.data + used);
    src += step.read;
    left -= step.read;
    used += step.written;
    if (step.stop == SUB_DECODE_END) break;
    if (policy == SUB_ICONV_STRICT) return SUB_ICONV_REFUSED;
    memcpy(buf.data + used, kReplacement, 3);
    used += 3;
    bad++;
    size_t over = step.stop == SUB_DECODE_CUT ? left : step.stop == SUB_DECODE_INVALID_WHOLE ? 0 : skip;
    if (over > left) over = left;
    src += over;
    left -= over;
  }
  hand_out(buf, used, cap, out, out_len);
  if (replaced) *replaced = bad;
  return 0;
}

int iconv_convert(const char *from, const char *in, size_t len, char **out, size_t *out_len, sub_iconv_policy policy,
                  size_t *replaced) {
  iconv_handle handle{iconv_open("UTF-8", from)};
  // Opening a converter allocates: running out of memory there is not a
  // refusal of the encoding.
  if (handle.cd == reinterpret_cast<iconv_t>(-1)) return errno == ENOMEM ? SUB_ICONV_NOMEM : SUB_ICONV_REFUSED;

  if (len > (SIZE_MAX - 16) / 4) return SUB_ICONV_NOMEM;
  size_t cap = 4 * len + 16;
  malloc_buffer buf;
  buf.data = static_cast<char *>(malloc(cap));
  if (!buf.data) return SUB_ICONV_NOMEM;
  sub_advise_large_block(buf.data, cap);

  char *src = const_cast<char *>(in);
  size_t src_left = len;
  size_t used = 0;  // an offset, which survives a realloc of the buffer
  size_t bad = 0;
  const size_t skip = skip_width(from);
  bool input_done = false;
  for (;;) {
    char *dst = buf.data + used;
    size_t room = cap - used - 1;  // the last byte is kept for the NUL
    // Once the input is used up, one more call flushes a shift state.
    size_t rc =
        input_done ? iconv(handle.cd, nullptr, nullptr, &dst, &room) : iconv(handle.cd, &src, &src_left, &dst, &room);
    int err = errno;
    used = cap - 1 - room;
    if (rc != static_cast<size_t>(-1)) {
      if (input_done) break;
      input_done = src_left == 0;
      continue;
    }
    if (err == E2BIG) {
      if (!grow(buf, cap)) return SUB_ICONV_NOMEM;
      continue;
    }
    if (input_done || (err != EILSEQ && err != EINVAL)) return SUB_ICONV_REFUSED;
    if (policy == SUB_ICONV_STRICT) return SUB_ICONV_REFUSED;
    // An invalid sequence (EILSEQ) or one cut off by the end (EINVAL): one
    // U+FFFD stands for it and the conversion goes on after it. A letter the
    // converter holds back to compose with a mark (Windows-1255, -1258) is
    // written out first, which also returns it to the initial state.
    if (cap - 1 - used < 8 && !grow(buf, cap)) return SUB_ICONV_NOMEM;
    dst = buf.data + used;
    room = cap - used - 1;
    iconv(handle.cd, nullptr, nullptr, &dst, &room);
    used = cap - 1 - room;
    memcpy(buf.data + used, kReplacement, 3);
    used += 3;
    bad++;
    size_t step = (err == EINVAL || src_left < skip) ? src_left : skip;
    src += step;
    src_left -= step;
  }
  if (cap - used < SUB_TEXT_PADDING && !grow(buf, cap)) return SUB_ICONV_NOMEM;
  hand_out(buf, used, cap, out, out_len);
  if (replaced) *replaced = bad;
  return 0;
}

int sub_convert(const char *from, const char *in, size_t len, char **out, size_t *out_len, sub_iconv_policy policy,
                size_t *replaced) {
  sub_charset charset;
  if (sub_charset_find(from, &charset)) return sub_charset_convert(charset, in, len, out, out_len, policy, replaced);
  return iconv_convert(from, in, len, out, out_len, policy, replaced);
}
