// AcFun JSON danmaku: objects whose "c" holds the comma-separated attributes
// (seconds, colour, mode, font size, then user and timestamp fields) and whose
// "m" holds the comment, usually in an array of arrays.
//
//     [[{"c":"12.5,16777215,1,25,guest,1315564729","m":"Hello"},
//       {"c":"29.8,16724889,5,25,guest,1315733928","m":"top line"}],
//      []]
//
// Danmaku are found wherever they stand down to a nesting depth of 4; each is
// a 3000 ms cue at its time (negative times start at 0), in document order.
#include "sub_parsers_rich/acfun.h"

#include <yyjson.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "sub.h"
#include "sub_parsers_rich/danmaku.h"
#include "sub_util/format_desc.h"
#include "sub_util/memory.h"
#include "sub_util/numbers.h"
#include "sub_util/state.h"
#include "sub_util/strings.h"

namespace {

// Failure messages.
constexpr char kInvalidJson[] = "Acfun: invalid JSON";
constexpr char kNoCues[] = "no Acfun danmaku";

// yyjson's own allocation, through the C allocator like its default one, with
// huge pages asked for on its large blocks: the document of a big file (a
// copy of the text and a value array) is otherwise mostly page faults. A
// failure is noted in the state: yyjson reports it only as a failed read,
// which is not invalid JSON.
void *noted(void *p, size_t size) {
  if (!p) sub_cur().out_of_memory = true;
  sub_advise_large_block(p, size);
  return p;
}
void *json_malloc(void *, size_t size) { return noted(malloc(size), size); }
void *json_realloc(void *, void *ptr, size_t, size_t size) { return noted(realloc(ptr, size), size); }
void json_free(void *, void *ptr) { free(ptr); }
const yyjson_alc kJsonAllocator = {json_malloc, json_realloc, json_free, nullptr};

constexpr int kMaxDepth = 4;
constexpr size_t kFieldsBufferSize = 512;
constexpr int kFieldCount = 4;

bool is_key(yyjson_val *key, char name) {
  return unsafe_yyjson_get_len(key) == 1 && unsafe_yyjson_get_str(key)[0] == name;
}

// "time,colour,mode,size" -> d; false when the string has no field at all.
bool read_fields(yyjson_val *c, sub_danmaku *d) {
  char buf[kFieldsBufferSize];
  size_t n = unsafe_yyjson_get_len(c);
  if (n > sizeof buf - 1) n = sizeof buf - 1;
  memcpy(buf, unsafe_yyjson_get_str(c), n);
  buf[n] = '\0';
  char *fields[kFieldCount];
  int count = sub_danmaku_split(buf, fields, kFieldCount);
  if (count == 0) return false;
  int32_t start = sub_danmaku_start_ms(sub_atof_finite(fields[0]));
  d->start_ms = start > 0 ? start : 0;
  d->color = count > 1 ? sub_danmaku_color(fields[1]) : SUB_DEFAULT_DANMAKU_COLOR;
  d->mode = count > 2 ? sub_atoi(fields[2]) : SUB_DEFAULT_DANMAKU_MODE;
  d->fontsize = count > 3 ? sub_danmaku_fontsize(fields[3]) : SUB_DEFAULT_FONTSIZE;
  return true;
}

}  // namespace

int acfun_add_from_obj(yyjson_val *value) {
  if (!yyjson_is_obj(value) || yyjson_obj_size(value) == 0) return 0;
  yyjson_val *c = nullptr, *m = nullptr;
  size_t i, count;
  yyjson_val *key, *member;
  yyjson_obj_foreach(value, i, count, key, member) {
    if (!c && is_key(key, 'c')) c = member;
    if (!m && is_key(key, 'm')) m = member;
  }
  if (!yyjson_is_str(c) || !yyjson_is_str(m)) return 0;
  sub_danmaku d;
  if (!read_fields(c, &d)) return 0;
  // The comment as a C string would read: up to an escaped NUL, if any.
  std::string_view text = sub_view_cstr({unsafe_yyjson_get_str(m), unsafe_yyjson_get_len(m)});
  return sub_danmaku_add(d, text.data(), text.size()) >= 0 ? 1 : 0;
}

int acfun_walk(yyjson_val *value, int depth) {
  if (!value || depth > kMaxDepth) return 0;
  int added = 0;
  size_t i, count;
  if (yyjson_is_obj(value)) {
    added = acfun_add_from_obj(value);
    yyjson_val *key, *member;
    yyjson_obj_foreach(value, i, count, key, member) {
      if (yyjson_is_ctn(member)) added += acfun_walk(member, depth + 1);
    }
  } else if (yyjson_is_arr(value)) {
    yyjson_val *element;
    yyjson_arr_foreach(value, i, count, element) {
      if (yyjson_is_arr(element)) {
        added += acfun_walk(element, depth + 1);
      } else if (yyjson_is_obj(element)) {
        int found = acfun_add_from_obj(element);
        added += found ? found : acfun_walk(element, depth + 1);
      }
    }
  }
  return added;
}

namespace {

// Both reads accept exactly the same documents; in place, the document holds
// no copy of the text.
int parse_document(char *text, size_t text_len, yyjson_read_flag flags) {
  yyjson_doc *doc = yyjson_read_opts(text, text_len, flags, &kJsonAllocator, nullptr);
  if (!doc) return sub_parser_failed(kInvalidJson);
  int added = acfun_walk(yyjson_doc_get_root(doc), 0);
  yyjson_doc_free(doc);
  return sub_parser_done(added > 0, kNoCues);
}

}  // namespace

int sub_parse_acfun(const char *text, size_t text_len) {
  // Without the in-place flag yyjson only reads the text.
  return parse_document(const_cast<char *>(text), text_len, 0);
}

int sub_parse_acfun_in_place(char *text, size_t text_len) {
  // The decoded text is padded as in-place reading needs.
  static_assert(SUB_TEXT_PADDING >= YYJSON_PADDING_SIZE);
  return parse_document(text, text_len, YYJSON_READ_INSITU);
}

extern const sub_format_desc sub_format_acfun = {
    .name = "acfun",
    .parse = sub_parse_acfun,
    .messages = {kInvalidJson, kNoCues},
    .extensions = {".json"},
    .parse_in_place = sub_parse_acfun_in_place,
};
