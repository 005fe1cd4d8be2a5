/*
 * Appends failed checks to a list through a handler bound to this object, which the destructor
 * replaces before the list is destroyed.
 */
#include "support/check_capture.h"

namespace brixo::test {

CheckCapture::CheckCapture()
    : previous_(SetCheckHandler([this](const CheckFailure& f) { failures_.push_back(f); })) {}

CheckCapture::~CheckCapture() { SetCheckHandler(previous_); }

std::vector<std::string> CheckCapture::expressions() const {
  std::vector<std::string> expressions;
  for (const CheckFailure& failure : failures_) expressions.push_back(failure.expression);
  return expressions;
}

}  // namespace brixo::test
