// The parse driver, shared by both interfaces.
#pragma once

#include <cstddef>

#include "sub_util/decode.h"
#include "sub_util/state.h"

// What sub_parse does, into the current state (sub_util/state.h) rather than
// the process-wide one; with a guesser, text that is not UTF-8 and has no
// byte-order mark and no named encoding is decoded as it guesses.
int sub_parse_current(const char *data, size_t len, int format, const char *encoding, sub_encoding_guess_fn guess);

// Writes the document of the state's last parse if it is not written yet
// (a parse leaves that to the first host that asks); otherwise does nothing.
// Not for two threads at once on one state.
void sub_write_pending_json(sub_state &st);
