#include "core/utils/main_loop.h"

#include <algorithm>

#include "core/utils/check.h"

namespace brixo {
namespace {

// Upper bound on one wait of RunUntil, so that a predicate changed by another
// thread without posting anything is still seen promptly. Run has no
// predicate: it sleeps until a task, a timer or Quit, and an idle process
// costs no CPU.
constexpr std::chrono::milliseconds kMaxWait{5};

}  // namespace

MainLoop::MainLoop() : main_thread_(std::this_thread::get_id()) {}

// Posters notify under the lock: once the task can be taken they touch the
// loop no more, so a worker thread still posting cannot meet a loop that the
// exiting process destroys.
void MainLoop::Post(MainQueue::Task task) {
  std::lock_guard lock(mutex_);
  ready_.push_back(std::move(task));
  wake_.notify_all();
}

void MainLoop::PostAfter(std::chrono::milliseconds delay, MainQueue::Task task) {
  const auto due = std::chrono::steady_clock::now() + std::max(delay, std::chrono::milliseconds(0));
  std::lock_guard lock(mutex_);
  timers_.insert(Timer{due, next_sequence_++, std::move(task)});
  wake_.notify_all();
}

bool MainLoop::IsMainThread() const { return main_thread_.load() == std::this_thread::get_id(); }

bool MainLoop::BeginPumping() {
  std::lock_guard lock(mutex_);
  if (!BRIXO_CHECK(!pumping_)) return false;
  pumping_ = true;
  main_thread_ = std::this_thread::get_id();
  return true;
}

void MainLoop::EndPumping() {
  std::lock_guard lock(mutex_);
  pumping_ = false;
}

void MainLoop::MoveDueTimers(SteadyTime now) {
  while (!timers_.empty() && timers_.begin()->due <= now) {
    auto node = timers_.extract(timers_.begin());
    ready_.push_back(std::move(node.value().task));
  }
}

bool MainLoop::RunOneReadyTask() {
  MainQueue::Task task;
  {
    std::lock_guard lock(mutex_);
    MoveDueTimers(std::chrono::steady_clock::now());
    if (ready_.empty()) return false;
    task = std::move(ready_.front());
    ready_.pop_front();
  }
  if (task) task();
  return true;
}

void MainLoop::WaitForWork(SteadyTime until, bool poll) {
  std::unique_lock lock(mutex_);
  auto wake_at = until;
  if (poll) wake_at = std::min(wake_at, std::chrono::steady_clock::now() + kMaxWait);
  if (!timers_.empty()) wake_at = std::min(wake_at, timers_.begin()->due);
  // A timer posted meanwhile that falls due sooner ends the wait as well.
  const auto woken = [this, wake_at] {
    return !ready_.empty() || quit_ || (!timers_.empty() && timers_.begin()->due < wake_at);
  };
  if (wake_at == SteadyTime::max()) {
    wake_.wait(lock, woken);
  } else {
    wake_.wait_until(lock, wake_at, woken);
  }
}

namespace {

class PumpGuard {
 public:
  explicit PumpGuard(std::function<void()> end) : end_(std::move(end)) {}
  ~PumpGuard() { end_(); }
  PumpGuard(const PumpGuard&) = delete;
  PumpGuard& operator=(const PumpGuard&) = delete;

 private:
  std::function<void()> end_;
};

}  // namespace

void MainLoop::Run() {
  if (!BeginPumping()) return;
  const PumpGuard guard([this] {
    EndPumping();
    std::lock_guard lock(mutex_);
    quit_ = false;
  });
  while (true) {
    {
      std::lock_guard lock(mutex_);
      if (quit_) return;
    }
    if (!RunOneReadyTask()) WaitForWork(SteadyTime::max(), false);
  }
}

void MainLoop::Quit() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
}

bool MainLoop::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  if (!BeginPumping()) return false;
  const PumpGuard guard([this] { EndPumping(); });
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (RunOneReadyTask()) continue;
    if (std::chrono::steady_clock::now() >= deadline) return done();
    WaitForWork(deadline, true);
  }
  return true;
}

void MainLoop::RunUntilIdle() {
  if (!BeginPumping()) return;
  const PumpGuard guard([this] { EndPumping(); });
  while (RunOneReadyTask()) {
  }
}

}  // namespace brixo
