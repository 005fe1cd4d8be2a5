#ifndef BRIXO_CORE_UTILS_RUNNING_THREADS_H_
#define BRIXO_CORE_UTILS_RUNNING_THREADS_H_

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace brixo {

// Counts detached threads still running, so that the end of the program can
// wait a bounded time for them. Keep it in a std::shared_ptr that each thread
// holds: a thread ending during the program's exit still finds it.
class RunningThreads {
 public:
  void Started() {
    std::lock_guard lock(mutex_);
    ++running_;
  }

  void Ended() {
    std::lock_guard lock(mutex_);
    --running_;
    ended_.notify_all();
  }

  // Waits up to `limit` for every counted thread to end.
  void WaitForAll(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    ended_.wait_for(lock, limit, [this] { return running_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  int running_ = 0;
};

}  // namespace brixo

#endif  // BRIXO_CORE_UTILS_RUNNING_THREADS_H_
