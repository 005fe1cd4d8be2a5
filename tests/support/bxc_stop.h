#ifndef BRIXO_TESTS_SUPPORT_BXC_STOP_H_
#define BRIXO_TESTS_SUPPORT_BXC_STOP_H_

#include <stdexcept>

#include "cocoa/BXCTypes.h"

namespace brixo::test {

// What a framework stop throws while a ScopedStopThrows lives.
struct BXCStopped : std::runtime_error {
  explicit BXCStopped(const CheckFailure& failure)
      : std::runtime_error(failure.expression), failure(failure) {}
  CheckFailure failure;
};

// Turns framework stops into BXCStopped exceptions instead of ending the
// process, then restores the previous handler.
class ScopedStopThrows {
 public:
  ScopedStopThrows();
  ~ScopedStopThrows();
  ScopedStopThrows(const ScopedStopThrows&) = delete;
  ScopedStopThrows& operator=(const ScopedStopThrows&) = delete;

 private:
  BXCStopHandler previous_;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_SUPPORT_BXC_STOP_H_
