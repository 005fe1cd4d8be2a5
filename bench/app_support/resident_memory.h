#ifndef BRIXO_BENCH_APP_SUPPORT_RESIDENT_MEMORY_H_
#define BRIXO_BENCH_APP_SUPPORT_RESIDENT_MEMORY_H_

namespace brixo::bench {

// This process's resident memory (VmRSS) in kB; -1 when it cannot be read.
long ResidentKilobytes();

}  // namespace brixo::bench

#endif  // BRIXO_BENCH_APP_SUPPORT_RESIDENT_MEMORY_H_
