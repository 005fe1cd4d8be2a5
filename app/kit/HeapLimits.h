#ifndef BRIXO_APP_KIT_HEAP_LIMITS_H_
#define BRIXO_APP_KIT_HEAP_LIMITS_H_

// How the C allocator keeps the memory the program frees. By itself it
// gives each thread that allocates an arena of its own (up to eight per
// core), each keeping what its thread freed, and after the first large
// block is freed it serves larger and larger blocks from the arenas, where
// a block freed among blocks in use is never given back: a session held
// over twice what it used once a 20,000-member team had been read.
class HeapLimits {
 public:
  HeapLimits() = delete;

  // One arena, and every block of 128 KiB or more mapped on its own,
  // so that freeing it gives it back. First in main, before any thread.
  static void apply();
};

#endif  // BRIXO_APP_KIT_HEAP_LIMITS_H_
