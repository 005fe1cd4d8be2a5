/*
 * Runs a write on a detached thread, then posts its follow-up to the main queue, and counts the
 * running writes so that the end of the program can wait for them.
 */
#include "core/director/background_write.h"

#include <chrono>
#include <thread>
#include <utility>

#include "core/director/director.h"
#include "core/utils/main_queue.h"
#include "core/utils/running_threads.h"

namespace brixo {
namespace {

constexpr std::chrono::seconds kBackgroundWriteWait{10};

// Each thread holds its own reference, so one that outlasts the bounded wait still has a counter
// to call Ended on.
const std::shared_ptr<RunningThreads>& RunningWrites() {
  static const auto writes = std::make_shared<RunningThreads>();
  return writes;
}

}  // namespace

void BackgroundWrite::Run(std::shared_ptr<Director> director,
                          std::function<void(const Director&)> write, std::function<void()> then) {
  std::shared_ptr<RunningThreads> writes = RunningWrites();
  // Counted before the thread starts, so WaitForAll cannot miss it.
  writes->Started();
  std::thread([director = std::move(director), write = std::move(write), then = std::move(then),
               writes]() mutable {
    if (director && write) write(*director);
    // What the write was handed goes here, not on the main queue.
    write = nullptr;
    MainQueue::Post([director = std::move(director), then = std::move(then)] {
      if (then) then();
    });
    writes->Ended();
  }).detach();
}

void BackgroundWrite::WaitForAll() { RunningWrites()->WaitForAll(kBackgroundWriteWait); }

}  // namespace brixo
