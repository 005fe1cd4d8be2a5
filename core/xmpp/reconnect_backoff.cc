/*
 * The attempt count is all that carries the doubling from one call to the next.
 */
#include "core/xmpp/reconnect_backoff.h"

#include <algorithm>

namespace brixo {

std::chrono::milliseconds ReconnectBackoff::Next(std::chrono::milliseconds first,
                                                 std::chrono::milliseconds longest) {
  // Past 2^20 doublings every span is the longest anyway.
  const uint32_t doublings = std::min<uint32_t>(attempts_, 20);
  ++attempts_;
  const int64_t span = std::min<int64_t>(first.count() << doublings, longest.count());
  // With first 1000 ms and longest 60000, the fourth call has span 8000 and draws 4000 to 8000.
  std::uniform_int_distribution<int64_t> wait(span / 2, std::max<int64_t>(span, 0));
  return std::chrono::milliseconds(wait(random_));
}

}  // namespace brixo
