#ifndef BRIXO_CORE_UTILS_CLOCK_H_
#define BRIXO_CORE_UTILS_CLOCK_H_

#include <cstdint>
#include <functional>

namespace brixo {

// The one wall clock of the core: time stamps, signatures and client message
// ids all read it, so tests can fix the time.
class Clock {
 public:
  static int64_t NowMillis();
  static int64_t NowSeconds();

  // Tests replace the source of milliseconds since 1970; empty restores the
  // system clock.
  static void SetSource(std::function<int64_t()> millis_since_epoch);
};

}  // namespace brixo

#endif  // BRIXO_CORE_UTILS_CLOCK_H_
