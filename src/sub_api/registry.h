// The format registry: one descriptor per format, defined at the end of that
// format's parser file and listed once in the table of registry.cpp.
#pragma once

#include <cstddef>

// A parser reads the parse state's NUL-terminated UTF-8 text without changing
// it, appends cues, and on success stores its id in g_sub.detected_format and
// returns 0; otherwise it returns SUB_ERR_NOMEM, or SUB_ERR_NO_CUES with one
// of its messages set.
using sub_parser_fn = int (*)(const char *text, size_t text_len);

struct sub_format_desc {
  int id;
  const char *name;
  sub_parser_fn parse;
  const char *messages[4];    // the failure texts it may set; unused slots null
  const char *extensions[3];  // file-name suffixes, with the dot; unused slots null
};

extern const sub_format_desc sub_format_srt;
extern const sub_format_desc sub_format_vtt;
extern const sub_format_desc sub_format_ass;
extern const sub_format_desc sub_format_microdvd;
extern const sub_format_desc sub_format_subviewer;
extern const sub_format_desc sub_format_ttml;
extern const sub_format_desc sub_format_ytxml;
extern const sub_format_desc sub_format_lrc;
extern const sub_format_desc sub_format_sami;
extern const sub_format_desc sub_format_bilibili;
extern const sub_format_desc sub_format_acfun;

constexpr int SUB_FORMAT_COUNT = 11;

// How a parser ends: with cues found, its id goes to g_sub.detected_format
// and the result is SUB_OK; without, the message is set and the result is
// SUB_ERR_NO_CUES.
int sub_parser_done(bool found, int format_id, const char *no_cues_message);
// A parser's failure with its message: sets it, returns SUB_ERR_NO_CUES.
int sub_parser_failed(const char *message);

// The descriptor of an id from 0 to 10, else null.
const sub_format_desc *sub_format_find(int id);

// Runs the parser of an id on the text; 1 (no message) for an unknown id.
int call_parser(int id, const char *text, size_t text_len);
