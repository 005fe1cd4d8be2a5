/*
 * A first-in, first-out work queue served by one detached thread. post appends under the mutex and
 * starts the thread on its first call; run takes from the front, and waitUntilDone sleeps until
 * the count is zero or its limit passes. The thread holds its own shared_ptr to the state, so the
 * state outlives the queue object.
 */
#include "app/kit/KeyringQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

struct KeyringQueue::State {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::function<void()>> waiting;
  // The operation running, if any, counts until it ends.
  int unfinished = 0;
  bool started = false;
  bool closing = false;
};

KeyringQueue::KeyringQueue() : state_(std::make_shared<State>()) {}

KeyringQueue::~KeyringQueue() {
  const std::lock_guard lock(state_->mutex);
  state_->closing = true;
  state_->changed.notify_all();
}

void KeyringQueue::post(std::function<void()> operation) {
  const std::lock_guard lock(state_->mutex);
  state_->waiting.push_back(std::move(operation));
  ++state_->unfinished;
  // The worker and the waiters sleep on the same variable, so waking just one could miss the
  // worker.
  state_->changed.notify_all();
  if (std::exchange(state_->started, true)) return;
  std::thread([state = state_] { run(state); }).detach();
}

int KeyringQueue::waitUntilDone(std::chrono::milliseconds limit) {
  std::unique_lock lock(state_->mutex);
  state_->changed.wait_for(lock, limit, [this] { return state_->unfinished == 0; });
  return state_->unfinished;
}

void KeyringQueue::run(const std::shared_ptr<State>& state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    state->changed.wait(lock, [&] { return !state->waiting.empty() || state->closing; });
    if (state->waiting.empty()) return;
    std::function<void()> operation = std::move(state->waiting.front());
    state->waiting.pop_front();
    // Released so that callers can post, and an operation can post another, while this one runs.
    lock.unlock();
    operation();
    // What it holds (a store, a receiver's callback) goes before the count says so.
    operation = nullptr;
    lock.lock();
    --state->unfinished;
    state->changed.notify_all();
  }
}
