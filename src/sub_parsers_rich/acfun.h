#pragma once

#include <yyjson.h>

#include <cstddef>
#include <string_view>

#include "sub_parsers_rich/danmaku.h"

// AcFun JSON danmaku: reads the parse state's text into cues. SUB_OK, or
// SUB_ERR_NO_CUES with one of the messages of sub_format_acfun.
int sub_parse_acfun(const char *text, size_t text_len);
// The same, reading the text in place (yyjson's in-place mode, which changes
// it): for the text's last reader only.
int sub_parse_acfun_in_place(char *text, size_t text_len);

// A danmaku's "c" attributes, "time,colour,mode,size,..." (its first 511
// bytes), into d; false when it holds no field at all. Plain numbers are read
// in one pass; the rest as acfun_read_fields_general reads them, which gives
// the same values for every string: the fields split off a terminated copy
// as sub_danmaku_split splits them and read as the C library reads them.
bool acfun_read_fields(std::string_view c, sub_danmaku *d);
bool acfun_read_fields_general(std::string_view c, sub_danmaku *d);
// The four fields at the start of text that begins a "c" string and runs on
// past it, when each is a plain number ended by a comma: the bytes they take
// with their commas, and d as acfun_read_fields reads every string that
// begins with those bytes; 0 otherwise.
size_t acfun_read_leading_fields(std::string_view text, sub_danmaku *d);

// Adds the danmaku cue of an object with string members "c" and "m" (the
// first of each); 1 when a cue was added, 0 otherwise.
int acfun_add_from_obj(yyjson_val *value);

// Visits value (at the given depth, the root being 0) and what lies below it
// down to depth 4, adding every danmaku found; returns how many were added.
// An object inside an array counts as a danmaku or is searched, not both.
int acfun_walk(yyjson_val *value, int depth);

// Reads the usual shape of a file (arrays of flat objects) straight from the
// text, adding its danmaku as acfun_walk would over yyjson's document of it.
// Returns how many were added, or -1 when the text leaves that shape, is not
// JSON or memory ran out (out_of_memory is then set); the cues added before
// that stay for the caller to discard. The text is only read.
int acfun_scan(const char *text, size_t text_len);
