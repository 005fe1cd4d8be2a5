#include "app/kit/HeapLimits.h"

#include <malloc.h>

namespace {

// The GUI thread's arena and one the workers share: they allocate little
// at once, and the per-thread caches serve most of it without a lock.
constexpr int kArenas = 2;
// glibc's own starting threshold, kept from growing.
constexpr int kMappedBlock = 128 * 1024;

}  // namespace

void HeapLimits::apply() {
  mallopt(M_ARENA_MAX, kArenas);
  mallopt(M_MMAP_THRESHOLD, kMappedBlock);
}
