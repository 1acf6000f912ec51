// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
#pragma once

#include <cstddef>

// True when the n bytes are well-formed UTF-8.
bool sub_utf8_valid(const char *s, size_t n);

// Writes the n bytes to out with every maximal ill-formed subpart replaced by
// U+FFFD (EF BF BD), the way the WHATWG decoder does; out needs room for 3 * n
// bytes. Returns the bytes written (no NUL is added).
size_t sub_utf8_repair(const char *s, size_t n, char *out);
