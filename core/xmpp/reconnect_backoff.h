#ifndef BRIXO_CORE_XMPP_RECONNECT_BACKOFF_H_
#define BRIXO_CORE_XMPP_RECONNECT_BACKOFF_H_

#include <chrono>
#include <cstdint>
#include <random>

namespace brixo {

// Waits between reconnect attempts: the first wait, doubling up to the
// longest, each drawn at random from the upper half of its span so that
// clients cut off together do not come back together.
class ReconnectBackoff {
 public:
  std::chrono::milliseconds Next(std::chrono::milliseconds first,
                                 std::chrono::milliseconds longest);
  // After a successful connect.
  void Reset() { attempts_ = 0; }

 private:
  uint32_t attempts_ = 0;
  std::mt19937 random_{std::random_device{}()};
};

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_RECONNECT_BACKOFF_H_
