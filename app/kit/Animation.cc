#include "app/kit/Animation.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<int>& duration() {
  static std::atomic<int> milliseconds{Animation::kProgramDurationMs};
  return milliseconds;
}

}  // namespace

int Animation::defaultDurationMs() { return duration().load(); }

void Animation::setDefaultDurationMs(int milliseconds) {
  duration().store(std::max(0, milliseconds));
}
