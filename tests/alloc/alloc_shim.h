// A C allocator shim for allocation-failure tests: malloc, calloc and realloc
// of the whole process pass through it, and while it is armed it counts their
// calls, can make chosen calls fail, and keeps the blocks allocated since it
// was armed, so that a test can see what is still live after sub_clear().
#pragma once

#include <cstddef>

namespace alloc_shim {

enum class failure { none, nth, from_nth };

// Starts counting from zero; with failure::nth only call n fails, with
// failure::from_nth call n and every later one fail.
void arm(failure mode = failure::none, size_t n = 0);
// Stops counting and failing; the record of live blocks is kept.
void disarm();

// Refuses every allocation of more than max_bytes, armed or not, as a cap on
// a process's memory does; 0 lifts the cap.
void refuse_above(size_t max_bytes);

size_t calls();        // allocator calls since arm()
size_t failed();       // calls made to fail since arm()
size_t live_blocks();  // blocks allocated since arm() and not yet freed

}  // namespace alloc_shim
