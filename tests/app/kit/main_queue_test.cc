/*
 * Runs tasks through MainQueue and turns the GUI thread's event loop with WaitFor until they have
 * run. Tasks are posted from plain worker threads, from the GUI thread itself and from inside a
 * running task. Each task leaves its result in locals of the test that it captured by reference,
 * so a test has to wait for its tasks before those locals go out of scope.
 */
#include "core/utils/main_queue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/app/support/app_test.h"

namespace brixo::test {
namespace {

struct Ran {
  int worker;
  int index;
  bool onGuiThread;
};

TEST(QtMainQueueTest, WorkerPostsRunOnTheGuiThreadInTheirOrder) {
  constexpr int kWorkers = 4;
  constexpr int kPosts = 200;
  std::vector<Ran> ran;
  std::atomic<bool> workerSawMainThread{false};
  std::vector<std::thread> workers;
  for (int worker = 0; worker < kWorkers; ++worker) {
    workers.emplace_back([&, worker] {
      if (MainQueue::IsMainThread()) workerSawMainThread = true;
      for (int index = 0; index < kPosts; ++index) {
        MainQueue::Post([&ran, worker, index] {
          ran.push_back({worker, index, QThread::currentThread() == qApp->thread()});
        });
      }
    });
  }
  // The tasks append to `ran` on the GUI thread, which is busy here until WaitFor, so the vector
  // needs no lock and must still be empty after the joins.
  for (std::thread& worker : workers) worker.join();
  EXPECT_TRUE(ran.empty()) << "posts wait for the GUI loop";
  ASSERT_TRUE(WaitFor([&] { return ran.size() == size_t{kWorkers * kPosts}; }));

  // Holds the index due next from each worker. Workers may interleave, so 0/0, 1/0, 0/1 passes,
  // but 0/1 ahead of 0/0 fails.
  std::vector<int> next(kWorkers, 0);
  for (const Ran& task : ran) {
    EXPECT_TRUE(task.onGuiThread);
    EXPECT_EQ(task.index, next[task.worker]++) << "worker " << task.worker;
  }
  EXPECT_TRUE(MainQueue::IsMainThread());
  EXPECT_FALSE(workerSawMainThread);
}

TEST(QtMainQueueTest, DelayedPostFromAWorkerRunsLaterOnTheGuiThread) {
  using Clock = std::chrono::steady_clock;
  // Taken before the worker starts, so the measured span covers the whole delay.
  const Clock::time_point start = Clock::now();
  std::atomic<bool> ran{false};
  bool onGuiThread = false;
  Clock::time_point ranAt;
  std::thread worker([&] {
    MainQueue::PostAfter(std::chrono::milliseconds(30), [&] {
      onGuiThread = QThread::currentThread() == qApp->thread();
      ranAt = Clock::now();
      ran = true;
    });
  });
  worker.join();
  ASSERT_TRUE(WaitFor([&] { return ran.load(); }));
  EXPECT_TRUE(onGuiThread);
  EXPECT_GE(ranAt - start, std::chrono::milliseconds(30));
}

// Tasks that together outlast a loop turn give the loop's timers their turn
// before the last of them runs.
TEST(QtMainQueueTest, ALongRunOfTasksLetsATimerIn) {
  constexpr int kTasks = 40;
  int ran = 0;
  // Minus one means the timer has not fired, as zero is a valid count of finished tasks.
  int ranWhenTimerFired = -1;
  QTimer::singleShot(std::chrono::milliseconds(1), Qt::PreciseTimer, qApp,
                     [&] { ranWhenTimerFired = ran; });
  // Forty sleeps of 1 ms keep the queue busy for at least 40 ms, well past the timer's 1 ms. Were
  // they all run in one turn, the timer would read 40 and the last check would fail.
  for (int i = 0; i < kTasks; ++i) {
    MainQueue::Post([&ran] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++ran;
    });
  }
  ASSERT_TRUE(WaitFor([&] { return ran == kTasks && ranWhenTimerFired >= 0; }));
  EXPECT_LT(ranWhenTimerFired, kTasks);
}

// A task that waits in a nested loop, as a modal dialog does, for a task
// posted behind it.
TEST(QtMainQueueTest, ATaskInANestedLoopLetsTheTasksBehindItRun) {
  bool behindRan = false;
  bool nestedReturned = false;
  MainQueue::Post([&] {
    QEventLoop nested;
    // Ends the nested loop if the inner task never runs, so that a failure does not hang the test.
    QTimer::singleShot(std::chrono::seconds(30), &nested, &QEventLoop::quit);
    MainQueue::Post([&] {
      behindRan = true;
      nested.quit();
    });
    nested.exec();
    nestedReturned = true;
  });
  // Already queued when the first task starts, so the inner post lands behind it and the nested
  // loop has to get through both.
  MainQueue::Post([] {});
  ASSERT_TRUE(WaitFor([&] { return nestedReturned; }));
  EXPECT_TRUE(behindRan);
}

}  // namespace
}  // namespace brixo::test
