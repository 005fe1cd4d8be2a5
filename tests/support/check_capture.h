#ifndef BRIXO_TESTS_SUPPORT_CHECK_CAPTURE_H_
#define BRIXO_TESTS_SUPPORT_CHECK_CAPTURE_H_

#include <string>
#include <vector>

#include "core/utils/check.h"

namespace brixo::test {

// Collects failed checks while it lives, then restores the old handler.
class CheckCapture {
 public:
  CheckCapture();
  ~CheckCapture();
  CheckCapture(const CheckCapture&) = delete;
  CheckCapture& operator=(const CheckCapture&) = delete;

  const std::vector<CheckFailure>& failures() const { return failures_; }
  // The expressions of the failed checks, in order.
  std::vector<std::string> expressions() const;

 private:
  std::vector<CheckFailure> failures_;
  CheckHandler previous_;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_SUPPORT_CHECK_CAPTURE_H_
