#include "support/time_scale.h"

#include <stdlib.h>

namespace brixo::test {
namespace {

double ReadTimeScale() {
  const char* const text = getenv("BRIXO_TEST_TIME_SCALE");
  if (text == nullptr) return 1;
  char* end = nullptr;
  const double scale = strtod(text, &end);
  return end != text && *end == '\0' && scale >= 1 ? scale : 1;
}

}  // namespace

double TimeScale() {
  static const double scale = ReadTimeScale();
  return scale;
}

std::chrono::milliseconds Scaled(std::chrono::milliseconds wait) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(wait * TimeScale());
}

}  // namespace brixo::test
