#include "app/kit/HeapLimits.h"

#include <malloc.h>

namespace {

// One arena for every thread: the workers allocate little at once, and the
// per-thread caches serve most of it without the arena's lock. Two arenas
// still held 1.55 times what was in use after a 20,000-member sign-in, one
// 1.24 times.
constexpr int kArenas = 1;
// glibc's own starting threshold, kept from growing.
constexpr int kMappedBlock = 128 * 1024;

}  // namespace

void HeapLimits::apply() {
  mallopt(M_ARENA_MAX, kArenas);
  mallopt(M_MMAP_THRESHOLD, kMappedBlock);
}
