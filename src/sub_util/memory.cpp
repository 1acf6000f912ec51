#include "sub_util/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

void sub_advise_large_block(void *block, size_t size) {
#if defined(MADV_HUGEPAGE)
  constexpr size_t kHugePage = size_t{2} << 20;
  if (!block || size < 2 * kHugePage) return;
  // The advice covers every page the block touches: on the interior alone it
  // would split the block's mapping in three, and the C library's realloc
  // can then no longer move a growing block's pages (mremap takes one
  // mapping only), but copies them, with old and new block both held.
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  uintptr_t begin = reinterpret_cast<uintptr_t>(block) & ~(page - 1);
  madvise(reinterpret_cast<void *>(begin), reinterpret_cast<uintptr_t>(block) + size - begin, MADV_HUGEPAGE);
#else
  (void)block;
  (void)size;
#endif
}
