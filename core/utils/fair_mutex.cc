/*
 * A ticket lock: lock() draws the next number and sleeps until serving_ reaches it, and unlock()
 * moves serving_ on by one.
 */
#include "core/utils/fair_mutex.h"

namespace brixo {

void FairMutex::lock() {
  std::unique_lock lock(mutex_);
  const uint64_t ticket = next_++;
  turn_.wait(lock, [this, ticket] { return serving_ == ticket; });
}

void FairMutex::unlock() {
  {
    const std::lock_guard lock(mutex_);
    ++serving_;
  }
  // Wakes every waiter, since only the one whose ticket is up can go on; waking a single wrong one
  // would leave all asleep.
  turn_.notify_all();
}

bool FairMutex::try_lock() {
  const std::lock_guard lock(mutex_);
  if (next_ != serving_) return false;
  ++next_;
  return true;
}

int FairMutex::waiting() {
  const std::lock_guard lock(mutex_);
  // With next_ 5 and serving_ 2, ticket 2 holds the lock while 3 and 4 wait: 5 - 2 - 1 = 2.
  return next_ == serving_ ? 0 : static_cast<int>(next_ - serving_ - 1);
}

}  // namespace brixo
