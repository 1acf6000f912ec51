#pragma once

#include <yyjson.h>

#include <cstddef>

// AcFun JSON danmaku: reads the parse state's text into cues. SUB_OK, or
// SUB_ERR_NO_CUES with one of the messages of sub_format_acfun.
int sub_parse_acfun(const char *text, size_t text_len);
// The same, reading the text in place (yyjson's in-place mode, which changes
// it): for the text's last reader only.
int sub_parse_acfun_in_place(char *text, size_t text_len);

// Adds the danmaku cue of an object with string members "c" and "m" (the
// first of each); 1 when a cue was added, 0 otherwise.
int acfun_add_from_obj(yyjson_val *value);

// Visits value (at the given depth, the root being 0) and what lies below it
// down to depth 4, adding every danmaku found; returns how many were added.
// An object inside an array counts as a danmaku or is searched, not both.
int acfun_walk(yyjson_val *value, int depth);
