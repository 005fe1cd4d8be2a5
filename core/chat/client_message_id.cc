#include "core/chat/client_message_id.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "core/utils/clock.h"

namespace brixo {

std::string NextClientMessageId() {
  static std::mutex mutex;
  static int64_t last = 0;
  const int64_t now = Clock::NowSeconds();
  const std::lock_guard<std::mutex> lock(mutex);
  last = std::max(now, last + 1);
  return std::to_string(last);
}

}  // namespace brixo
