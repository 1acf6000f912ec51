// Attribute lookup in the text of a start tag, by fixed pattern.
#pragma once

#include <cstddef>

// Finds name=" (ASCII case-insensitive, first occurrence anywhere in tag,
// even inside a longer name or another value), else name=' , and copies the
// value up to its closing quote, the end of tag or cap - 1 bytes, with a NUL.
// Returns 1 when found; 0 otherwise, leaving out untouched. The value is not
// trimmed or decoded. Names are at most 61 bytes.
int xml_get_attr(const char *tag, const char *name, char *out, size_t cap);
