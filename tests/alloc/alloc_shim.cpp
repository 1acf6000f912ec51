// The shim defines the C allocator entry points in the test executable, which
// the dynamic linker prefers to the C library's (or a sanitizer's), and
// forwards to the next definition found by dlsym. Until dlsym has answered, a
// small static buffer serves the allocations dlsym itself makes.
#include "alloc_shim.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

using malloc_fn = void *(*)(size_t);
using calloc_fn = void *(*)(size_t, size_t);
using realloc_fn = void *(*)(void *, size_t);
using free_fn = void (*)(void *);

malloc_fn next_malloc;
calloc_fn next_calloc;
realloc_fn next_realloc;
free_fn next_free;

alignas(16) char bootstrap[64 * 1024];
size_t bootstrap_used;
bool resolving;

void *bootstrap_alloc(size_t n) {
  n = (n + 15) & ~size_t{15};
  if (bootstrap_used + n > sizeof bootstrap) return nullptr;
  void *p = bootstrap + bootstrap_used;
  bootstrap_used += n;
  return p;
}

bool from_bootstrap(void *p) {
  return p >= static_cast<void *>(bootstrap) && p < static_cast<void *>(bootstrap + sizeof bootstrap);
}

void resolve() {
  if (next_free || resolving) return;
  resolving = true;
  next_malloc = reinterpret_cast<malloc_fn>(dlsym(RTLD_NEXT, "malloc"));
  next_calloc = reinterpret_cast<calloc_fn>(dlsym(RTLD_NEXT, "calloc"));
  next_realloc = reinterpret_cast<realloc_fn>(dlsym(RTLD_NEXT, "realloc"));
  next_free = reinterpret_cast<free_fn>(dlsym(RTLD_NEXT, "free"));
  resolving = false;
}

// Live blocks allocated while armed: an open-addressing set of pointers with
// tombstones, fixed size so that the shim itself never allocates.
constexpr size_t kSlots = size_t{1} << 18;
void *const kTombstone = reinterpret_cast<void *>(uintptr_t{1});
void *slots[kSlots];
size_t live;

size_t slot_of(void *p) { return (reinterpret_cast<uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >> (64 - 18); }

void remember(void *p) {
  for (size_t i = slot_of(p);; i = (i + 1) & (kSlots - 1)) {
    if (!slots[i] || slots[i] == kTombstone) {
      slots[i] = p;
      live++;
      return;
    }
  }
}

void forget(void *p) {
  if (!live) return;
  for (size_t i = slot_of(p); slots[i]; i = (i + 1) & (kSlots - 1)) {
    if (slots[i] == p) {
      slots[i] = kTombstone;
      live--;
      return;
    }
  }
}

bool armed;
alloc_shim::failure mode;
size_t fail_at, call_count, fail_count;
size_t size_cap;

// Counts one call while armed; true when it is to fail.
bool should_fail(size_t n) {
  if (size_cap && n > size_cap) {
    errno = ENOMEM;
    return true;
  }
  if (!armed) return false;
  call_count++;
  bool fail = (mode == alloc_shim::failure::nth && call_count == fail_at) ||
              (mode == alloc_shim::failure::from_nth && call_count >= fail_at);
  if (fail) {
    fail_count++;
    errno = ENOMEM;  // as the C library's allocator reports it
  }
  return fail;
}

void note_new(void *p) {
  if (armed && p) remember(p);
}

}  // namespace

namespace alloc_shim {

void arm(failure m, size_t n) {
  resolve();
  mode = m;
  fail_at = n;
  call_count = fail_count = 0;
  memset(slots, 0, sizeof slots);
  live = 0;
  armed = true;
}

void disarm() { armed = false; }
void refuse_above(size_t max_bytes) { size_cap = max_bytes; }
size_t calls() { return call_count; }
size_t failed() { return fail_count; }
size_t live_blocks() { return live; }

}  // namespace alloc_shim

extern "C" {

void *malloc(size_t n) {
  resolve();
  if (!next_malloc) return bootstrap_alloc(n);
  if (should_fail(n)) return nullptr;
  void *p = next_malloc(n);
  note_new(p);
  return p;
}

void *calloc(size_t count, size_t size) {
  resolve();
  if (!next_calloc) {
    if (size && count > SIZE_MAX / size) return nullptr;
    return bootstrap_alloc(count * size);  // static storage is zero already
  }
  if (should_fail(size && count > SIZE_MAX / size ? SIZE_MAX : count * size)) return nullptr;
  void *p = next_calloc(count, size);
  note_new(p);
  return p;
}

void *realloc(void *old, size_t n) {
  resolve();
  if (from_bootstrap(old) || !next_realloc) {
    void *p = malloc(n);
    if (p && old) {
      size_t avail = static_cast<size_t>(bootstrap + sizeof bootstrap - static_cast<char *>(old));
      memcpy(p, old, n < avail ? n : avail);
    }
    return p;
  }
  if (should_fail(n)) return nullptr;
  void *p = next_realloc(old, n);
  if (p && old) forget(old);
  note_new(p);
  return p;
}

void free(void *p) {
  if (!p || from_bootstrap(p)) return;
  resolve();
  forget(p);
  next_free(p);
}

}  // extern "C"
