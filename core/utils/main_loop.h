#ifndef BRIXO_CORE_UTILS_MAIN_LOOP_H_
#define BRIXO_CORE_UTILS_MAIN_LOOP_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "core/utils/main_queue.h"

namespace brixo {

// The built-in executor of the main queue: a FIFO of ready tasks plus timers
// on the steady clock, pumped by whichever thread calls Run, RunUntil or
// RunUntilIdle. Pumping never nests.
class MainLoop : public MainQueue::Executor {
 public:
  MainLoop();

  void Post(MainQueue::Task task) override;
  void PostAfter(std::chrono::milliseconds delay, MainQueue::Task task) override;
  bool IsMainThread() const override;

  void Run();
  void Quit();
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  void RunUntilIdle();

 private:
  using SteadyTime = std::chrono::steady_clock::time_point;
  struct Timer {
    SteadyTime due;
    uint64_t sequence;
    MainQueue::Task task;
    bool operator<(const Timer& other) const {
      return due != other.due ? due < other.due : sequence < other.sequence;
    }
  };

  bool BeginPumping();
  void EndPumping();
  void MoveDueTimers(SteadyTime now);
  bool RunOneReadyTask();
  // Polls every few milliseconds when `poll`; otherwise sleeps until woken.
  void WaitForWork(SteadyTime until, bool poll);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<MainQueue::Task> ready_;
  std::set<Timer> timers_;
  uint64_t next_sequence_ = 0;
  bool quit_ = false;
  bool pumping_ = false;
  std::atomic<std::thread::id> main_thread_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_UTILS_MAIN_LOOP_H_
