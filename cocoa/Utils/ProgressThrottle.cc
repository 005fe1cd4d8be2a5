/*
 * Limits how often a callback runs. Changed() marks a change as pending and, unless a timer is
 * already waiting, DeliverWhenDue() calls back at once or posts itself for the rest of the
 * interval. Flush() skips that wait.
 */
#include "cocoa/Utils/ProgressThrottle.h"

#include <utility>

#include "core/utils/main_queue.h"

ProgressThrottle::ProgressThrottle(std::chrono::milliseconds interval,
                                   std::function<void()> deliver)
    : interval_(interval), deliver_(std::move(deliver)) {}

void ProgressThrottle::Changed() {
  pending_ = true;
  if (!waiting_) DeliverWhenDue();
}

void ProgressThrottle::Flush() {
  if (pending_) Deliver();
}

void ProgressThrottle::DeliverWhenDue() {
  // A timer may find its change already delivered by Flush().
  if (!pending_) return;
  const Clock::duration since =
      lastDelivery_ ? Clock::now() - *lastDelivery_ : Clock::duration(interval_);
  if (since >= interval_) {
    Deliver();
    return;
  }
  waiting_ = true;
  // Rounded up so the timer is not set short: 99.2 ms left becomes 100 ms.
  const auto rest = std::chrono::ceil<std::chrono::milliseconds>(interval_ - since);
  // The weak pointer lets the throttle be destroyed while a timer is outstanding.
  brixo::MainQueue::PostAfter(rest, [weak = weak_from_this()] {
    const auto self = weak.lock();
    if (!self) return;
    self->waiting_ = false;
    self->DeliverWhenDue();
  });
}

void ProgressThrottle::Deliver() {
  pending_ = false;
  deliver_();
  // Taken after the call, so calls start at least one interval apart.
  lastDelivery_ = Clock::now();
}
