/*
 * Reads milliseconds from a replaceable source, or from the system clock when none is set, and
 * derives the seconds from them.
 */
#include "core/utils/clock.h"

#include <chrono>
#include <mutex>

namespace brixo {
namespace {

std::mutex g_clock_mutex;

std::function<int64_t()>& Source() {
  static std::function<int64_t()> source;
  return source;
}

int64_t SystemMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

int64_t Clock::NowMillis() {
  std::function<int64_t()> source;
  {
    std::lock_guard lock(g_clock_mutex);
    source = Source();
  }
  return source ? source() : SystemMillis();
}

int64_t Clock::NowSeconds() {
  const int64_t millis = NowMillis();
  // Rounds down before 1970 too: -1 ms gives -((1 + 999) / 1000) = -1 s, where plain division
  // would give 0.
  return millis >= 0 ? millis / 1000 : -((-millis + 999) / 1000);
}

void Clock::SetSource(std::function<int64_t()> millis_since_epoch) {
  std::lock_guard lock(g_clock_mutex);
  Source() = std::move(millis_since_epoch);
}

}  // namespace brixo
