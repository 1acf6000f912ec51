// Decoding of the host's bytes to the UTF-8 text every parser reads.
#pragma once

#include <cstddef>

#include "sub_charset/charset.h"

// Number of invalid UTF-8 sequences in the bytes, counted the lenient way the
// decoder decides plausibility by: lead bytes C0-DF, E0-EF and F0-F7 take 1, 2
// and 3 continuation bytes, whatever value they encode; a cut-off sequence at
// the end counts once. Counting stops once `limit` is exceeded.
size_t sub_utf8_count_invalid(const unsigned char *p, size_t len, size_t limit);

// Guesses the encoding of bytes that are not UTF-8: writes a NUL-terminated
// encoding name into name (size bytes) and returns true, or returns false
// when it cannot tell.
using sub_encoding_guess_fn = bool (*)(const char *data, size_t len, char *name, size_t size);

// Decodes the host's bytes (len > 0) into the current state's text and
// text_len. Returns SUB_OK, SUB_ERR_ENCODING (with "iconv failed for encoding
// %s") or SUB_ERR_NOMEM, and may add "encoding:" warnings. Named encodings
// go through sub_convert: the built-in converter first, then iconv. With a
// guesser, bytes with no byte-order mark, no encoding name and invalid UTF-8
// are converted from the encoding it guesses, with a warning that names it; a
// guess of UTF-8 or ASCII, no guess, or a name neither converter knows leaves
// them to the decoding without a guess.
int sub_decode_to_utf8(const char *data, size_t len, const char *encoding, sub_encoding_guess_fn guess = nullptr);
