// Advice to the kernel about the library's few large buffers.
#pragma once

#include <cstddef>

// Asks for transparent huge pages on the 2 MiB-aligned interior of a block of
// at least 4 MiB. A parse writes the decoded text, the cue array, the cue
// texts and the document into fresh memory once each; with 4 KiB pages a
// large file spends more time in page faults than in parsing. Where the
// kernel offers no such pages the call changes nothing.
void sub_advise_large_block(void *block, size_t size);
