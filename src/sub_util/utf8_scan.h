// Whole texts checked for strict UTF-8 (the rules of utf8.h) many bytes at a
// time, for the decoder, which checks every text it is given.
#pragma once

#include <cstddef>

// True when the len bytes at p are strict UTF-8: no overlong form, no
// surrogate, nothing above U+10FFFF and no sequence cut off by the end. Uses
// the fastest way the processor offers (AVX2, SSSE3, NEON on 64-bit Arm, or
// the portable one).
bool sub_utf8_valid(const unsigned char *p, size_t len);

// sub_utf8_valid's verdict on the len bytes at p, which are copied to `to`
// (room for len bytes, not overlapping them) on the way: one pass over the
// bytes instead of two. With a true verdict, *nul_free tells whether none of
// the bytes is 0, so that a reader of the copy as a C string knows its
// length; with a false one it is left alone.
bool sub_utf8_copy_valid(unsigned char *to, const unsigned char *p, size_t len, bool *nul_free);

// One way of deciding sub_utf8_valid's verdict, with and without the copy.
struct sub_utf8_validator {
  const char *name;
  bool (*valid)(const unsigned char *p, size_t len);
  bool (*copy_valid)(unsigned char *to, const unsigned char *p, size_t len, bool *nul_free);
};

// The ways this build has and this processor runs, the portable one first,
// so that tests can hold each against the others. Sets *count.
const sub_utf8_validator *sub_utf8_validators(size_t *count);
