/*
 * Gives outgoing messages decimal ids from one counter, which the whole process shares behind a
 * mutex.
 */
#include "core/chat/client_message_id.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <mutex>

#include "core/utils/clock.h"

namespace brixo {
namespace {

std::mutex& IdMutex() {
  static std::mutex mutex;
  return mutex;
}

int64_t& LastId() {
  static int64_t last = 0;
  return last;
}

}  // namespace

std::string NextClientMessageId() {
  const int64_t now = Clock::NowSeconds();
  const std::lock_guard<std::mutex> lock(IdMutex());
  // Two calls in second 1700000000 give 1700000000 and 1700000001; a clock set back just counts
  // on.
  LastId() = std::max(now, LastId() + 1);
  return std::to_string(LastId());
}

void ReserveClientMessageId(const std::string& used) {
  int64_t number = 0;
  const auto [end, error] = std::from_chars(used.data(), used.data() + used.size(), number);
  // Text that is not wholly a decimal number reserves nothing.
  if (error != std::errc() || end != used.data() + used.size()) return;
  const std::lock_guard<std::mutex> lock(IdMutex());
  LastId() = std::max(LastId(), number);
}

}  // namespace brixo
