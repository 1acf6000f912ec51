// Encoding guesses through uchardet, for the document interface's opt-in
// flag. Built without uchardet, nothing is ever guessed.
#pragma once

#include <cstddef>

// True when the library was built with uchardet.
bool sub_can_guess_encoding();

// A sub_encoding_guess_fn (sub_util/decode.h): uchardet's verdict on the
// whole text, or false when it has none (or the library has no uchardet).
bool sub_guess_encoding(const char *data, size_t len, char *name, size_t size);
