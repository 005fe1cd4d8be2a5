#include "core/utils/fair_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace brixo {
namespace {

using Clock = std::chrono::steady_clock;

// A thread that takes the mutex again and again, as the receive thread does
// saving a burst message by message, gets it at most once more after
// another thread asked for it.
TEST(FairMutexTest, AWaiterGetsItBeforeAThreadThatKeepsRelocking) {
  // A round counts only when this thread sees the waiter wait; on a busy
  // machine many rounds pass without it, so rounds go on until enough count.
  constexpr int kMeasuredRounds = 20;
  constexpr int kMaxRounds = 5000;
  FairMutex mutex;
  std::atomic<int> taken{0};
  std::atomic<bool> done{false};
  std::thread busy([&] {
    while (!done) {
      const std::lock_guard lock(mutex);
      ++taken;
      // Some work inside, like a row written.
      const auto until = Clock::now() + std::chrono::microseconds(50);
      while (Clock::now() < until) {
      }
    }
  });
  int measured = 0;
  int worst = 0;
  for (int round = 0; round < kMaxRounds && measured < kMeasuredRounds; ++round) {
    std::atomic<int> takenAtTurn{-1};
    std::thread waiter([&] {
      const std::lock_guard lock(mutex);
      takenAtTurn = taken.load();
    });
    int takenWhileWaiting = -1;
    while (takenAtTurn < 0) {
      if (mutex.waiting() > 0) {
        takenWhileWaiting = taken;
        break;
      }
    }
    waiter.join();
    if (takenWhileWaiting < 0) continue;
    ++measured;
    worst = std::max(worst, takenAtTurn - takenWhileWaiting);
  }
  done = true;
  busy.join();
  EXPECT_GT(measured, 0);
  EXPECT_LE(worst, 1);
}

TEST(FairMutexTest, TryLockFailsWhileHeld) {
  FairMutex mutex;
  ASSERT_TRUE(mutex.try_lock());
  EXPECT_FALSE(mutex.try_lock());
  std::atomic<bool> got{false};
  std::thread waiter([&] {
    const std::lock_guard lock(mutex);
    got = true;
  });
  mutex.unlock();
  waiter.join();
  EXPECT_TRUE(got);
  EXPECT_TRUE(mutex.try_lock());
  mutex.unlock();
}

}  // namespace
}  // namespace brixo
