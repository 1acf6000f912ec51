// What a parser file tells the rest of the library about its format. Each
// parser file ends with its descriptor; the registry (sub_api/registry.h)
// lists every descriptor once, in id order.
#pragma once

#include <cstddef>

// A parser reads the NUL-terminated UTF-8 text (followed by SUB_TEXT_PADDING
// zero bytes) without changing it and appends cues to the parse state. It
// ends with sub_parser_done or sub_parser_failed (sub_util/state.h): SUB_OK
// when it found cues, SUB_ERR_NO_CUES with one of its messages set, or it
// returns SUB_ERR_NOMEM.
using sub_parser_fn = int (*)(const char *text, size_t text_len);
// The same parser, allowed to change the text while it reads it. The driver
// calls it instead of the other only when no parser reads the text after it.
using sub_parser_in_place_fn = int (*)(char *text, size_t text_len);

struct sub_format_desc {
  const char *name;  // as sub_format_name gives it
  sub_parser_fn parse;
  // Every failure text the parser may set; unused slots null. Each text is
  // written once, as a constant of the parser file.
  const char *messages[4];
  const char *extensions[3];                        // file-name suffixes, with the dot; unused slots null
  sub_parser_in_place_fn parse_in_place = nullptr;  // optional
};
