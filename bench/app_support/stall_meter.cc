#include "bench/app_support/stall_meter.h"

#include <algorithm>
#include <memory>

namespace brixo::bench {
namespace {

constexpr std::chrono::milliseconds kTick{10};
// Past the allocator's per-thread cache: taken from the heap under its lock,
// as the GUI thread's event handling does.
constexpr size_t kTickAllocation = 16 * 1024;

}  // namespace

StallMeter::StallMeter() {
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
  last_ = Clock::now();
  timer_.start(kTick);
}

double StallMeter::LongestMs() const {
  return std::chrono::duration<double, std::milli>(longest_).count();
}

void StallMeter::Tick() {
  const auto block = std::make_unique<char[]>(kTickAllocation);
  const Clock::time_point now = Clock::now();
  longest_ = std::max(longest_, now - last_ - kTick);
  last_ = now;
}

}  // namespace brixo::bench
