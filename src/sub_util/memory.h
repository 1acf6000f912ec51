// Advice to the kernel about the library's few large buffers.
#pragma once

#include <cstddef>

// Asks for transparent huge pages on the pages of a block of at least 4 MiB
// (the kernel gives them to its 2 MiB-aligned interior), without splitting
// the mapping a large block has to itself. A parse writes the decoded text,
// the cue array, the cue texts and the document into fresh memory once
// each; with 4 KiB pages a large file spends more time in page faults than
// in parsing. Where the kernel offers no such pages the call changes nothing.
void sub_advise_large_block(void *block, size_t size);
