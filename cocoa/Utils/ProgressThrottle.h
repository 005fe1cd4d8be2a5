#ifndef BRIXO_COCOA_UTILS_PROGRESS_THROTTLE_H_
#define BRIXO_COCOA_UTILS_PROGRESS_THROTTLE_H_

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Thins out progress calls on the main queue: the first change goes out at
// once, later ones at most once per interval, and a change held back always
// goes out in the end. Used on the main queue only.
class ProgressThrottle : public std::enable_shared_from_this<ProgressThrottle> {
 public:
  ProgressThrottle(std::chrono::milliseconds interval, std::function<void()> deliver);

  // Something changed since the last delivery.
  void Changed();
  // Delivers a held-back change now, whatever the interval says.
  void Flush();

 private:
  using Clock = std::chrono::steady_clock;

  void DeliverWhenDue();
  void Deliver();

  const std::chrono::milliseconds interval_;
  const std::function<void()> deliver_;
  bool pending_ = false;
  bool waiting_ = false;
  std::optional<Clock::time_point> lastDelivery_;
};

#endif  // BRIXO_COCOA_UTILS_PROGRESS_THROTTLE_H_
