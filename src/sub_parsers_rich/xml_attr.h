// Attribute lookup in the text of a start tag, by fixed pattern.
#pragma once

#include <cstddef>
#include <string_view>

// Finds name=" (ASCII case-insensitive, first occurrence anywhere in tag,
// even inside a longer name or another value), else name=' , and copies the
// value up to its closing quote, the end of tag or cap - 1 bytes, with a NUL.
// Returns 1 when found; 0 otherwise, leaving out untouched. The value is not
// trimmed or decoded. Names are at most 61 bytes.
int xml_get_attr(const char *tag, const char *name, char *out, size_t cap);

// xml_get_attr for several names at once, in one pass over the tag: each
// values[i] (cap bytes) gets what xml_get_attr(tag, names[i], ...) would
// give, and is left untouched when that is 0. Returns how many were found.
// Names must be at most 61 bytes and hold no '='.
int xml_get_attrs(const char *tag, const char *const *names, char *const *values, int count, size_t cap);

// The same for a tag given as its bytes, which hold no NUL, so that a tag
// in the document needs no copy, and names given with their lengths.
int xml_get_attrs(std::string_view tag, const std::string_view *names, char *const *values, int count, size_t cap);

// The same values left where they stand in the tag: each values[i] is the
// bytes xml_get_attrs would copy (at most cap - 1 of them), untouched when
// the name is not found. Views into tag, for values read once.
int xml_find_attrs(std::string_view tag, const std::string_view *names, std::string_view *values, int count,
                   size_t cap);

// The start tag at `at` read as far as its '>', the first in [at, end),
// which is returned (null when there is none, values untouched). The
// values are those xml_find_attrs gives for the tag's first max bytes; the
// '>' and the '=' signs are found in one pass.
const char *xml_find_tag_attrs(const char *at, const char *end, size_t max, const std::string_view *names,
                               std::string_view *values, int count, size_t cap);
