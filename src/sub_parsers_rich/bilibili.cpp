// Bilibili XML danmaku: one <d> element per comment, its p attribute listing
// seconds, mode, font size and colour (then pool, timestamp, user hash and id,
// all ignored).
//
//     <i><chatserver>chat.bilibili.com</chatserver>
//     <d p="12.5,1,25,16777215,1422201084,0,057075e9,757076900">Hello</d>
//     <d p="13.0,5,25,16711680,1422201090,0,8a2c4f10,757076901">top line</d></i>
//
// Each element is a 3000 ms cue at its time; markup inside the comment is
// dropped and character references decoded. Nothing is sorted.
#include "sub_parsers_rich/bilibili.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "sub.h"
#include "sub_parsers_rich/danmaku.h"
#include "sub_parsers_rich/xml_attr.h"
#include "sub_util/format_desc.h"
#include "sub_util/markup.h"
#include "sub_util/state.h"
#include "sub_util/strings.h"

namespace {

// Failure messages.
constexpr char kNoCues[] = "no Bilibili danmaku";

constexpr size_t kTagMax = 1023;
constexpr size_t kValueBufferSize = 512;
constexpr int kFieldCount = 4;

// The first "<d " at or after p, or null.
const char *find_element(const char *p, const char *end) {
  while ((p = static_cast<const char *>(memchr(p, '<', static_cast<size_t>(end - p))))) {
    if (p[1] == 'd' && p[2] == ' ') return p;
    p++;
  }
  return nullptr;
}

// Finds "</d>" for start positions that only move forward. The answer for
// one start holds for every later start up to it, so each byte of the text
// is searched once even when closing tags are missing.
class closing_finder {
 public:
  explicit closing_finder(const char *end) : end_(end) {}

  const char *next(const char *from) {
    if (exhausted_ || (found_ && from <= found_)) return found_;
    for (const char *p = from; (p = static_cast<const char *>(memchr(p, '<', static_cast<size_t>(end_ - p)))); p++) {
      if (p[1] == '/' && p[2] == 'd' && p[3] == '>') return found_ = p;
    }
    exhausted_ = true;
    return found_ = nullptr;
  }

 private:
  const char *end_;
  const char *found_ = nullptr;
  bool exhausted_ = false;
};

// "time,mode,size,colour"; missing fields keep the defaults. Plain numbers
// are read in one pass where they stand, the rest from a NUL-terminated copy
// of the value's first kValueBufferSize - 1 bytes.
sub_danmaku read_p(std::string_view value) {
  static constexpr sub_danmaku_field kOrder[] = {sub_danmaku_field::time, sub_danmaku_field::mode,
                                                 sub_danmaku_field::size, sub_danmaku_field::colour};
  sub_danmaku d;
  if (sub_danmaku_read_plain(value, kOrder, kFieldCount, &d) < 0) {
    char copy[kValueBufferSize];
    memcpy(copy, value.data(), value.size());
    copy[value.size()] = '\0';
    sub_danmaku_read_fields(copy, kOrder, kFieldCount, &d);
  }
  return d;
}

struct comment_buffer {
  char *data = static_cast<char *>(malloc(SUB_CUE_LINE_MAX + 1));
  ~comment_buffer() { free(data); }
};

}  // namespace

int sub_parse_bilibili(const char *text, size_t) {
  // Every search goes forward from the end of the last comment taken, and
  // one comment taken means the parse succeeds: the comments kept in the
  // text get their NUL as they are stored.
  sub_views_end_as_stored nul_as_stored;
  const char *end = text + sub_text_c_length(text);
  const char *element = find_element(text, end);
  if (!element) {
    return sub_parser_failed(kNoCues);
  }
  comment_buffer comment;
  if (!comment.data) return SUB_ERR_NOMEM;
  closing_finder closing(end);
  bool taken = false;
  static constexpr std::string_view kNames[] = {"p"};
  while (element) {
    // The p attribute is read from the first kTagMax bytes of the tag, at
    // most kValueBufferSize - 1 bytes of it.
    std::string_view value;
    const char *tag_end = xml_find_tag_attrs(element, end, kTagMax, kNames, &value, 1, kValueBufferSize);
    if (!tag_end) break;
    const char *close = nullptr;
    bool plain = false;
    if (value.data()) {
      // Plain text is seen to end at the closing tag in the one scan.
      const char *lt = sub_find_markup_byte(tag_end + 1, end);
      plain = end - lt >= 4 && memcmp(lt, "</d>", 4) == 0;
      close = plain ? lt : closing.next(tag_end + 1);
    }
    if (!close) {
      element = find_element(tag_end + 1, end);
      continue;
    }
    std::string_view line = plain
                                ? sub_plain_text(tag_end + 1, close, SUB_CUE_LINE_MAX)
                                : sub_markup_text(tag_end + 1, close, comment.data, SUB_CUE_LINE_MAX, sub_br::dropped);
    sub_danmaku_add(read_p(value), line.data(), line.size());
    taken = true;
    element = find_element(close + 4, end);
  }
  return sub_parser_done(taken, kNoCues);
}

extern const sub_format_desc sub_format_bilibili = {
    .name = "bilibili", .parse = sub_parse_bilibili, .messages = {kNoCues}, .extensions = {}};
