/*
 * Stretches test waits by one factor, read from the environment on first use and then kept.
 */
#include "support/time_scale.h"

#include <stdlib.h>

#include <cmath>

namespace brixo::test {
namespace {

double ReadTimeScale() {
  const char* const text = getenv("BRIXO_TEST_TIME_SCALE");
  if (text == nullptr) return 1;
  char* end = nullptr;
  const double scale = strtod(text, &end);
  // Trailing text ("2x"), NaN or a value below 1 gives 1, so waits never shrink.
  return end != text && *end == '\0' && scale >= 1 ? scale : 1;
}

}  // namespace

double TimeScale() {
  static const double scale = ReadTimeScale();
  return scale;
}

std::chrono::milliseconds Scaled(std::chrono::milliseconds wait) {
  // The cast drops any fraction of a millisecond.
  return std::chrono::duration_cast<std::chrono::milliseconds>(wait * TimeScale());
}

unsigned int ScaledSeconds(unsigned int seconds) {
  // 5 at factor 1.5 is 7.5, giving 8.
  return static_cast<unsigned int>(std::ceil(seconds * TimeScale()));
}

}  // namespace brixo::test
