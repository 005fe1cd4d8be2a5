/*
 * Exercises the main queue from the thread that pumps it: order of tasks, timers, time-outs,
 * nested pumping and replacement of the loop. Tasks capture locals of the test by reference and
 * record what ran; the test then pumps with RunUntil, RunUntilIdle or Run and compares the record.
 * The queue is reached through static functions, so a check handler or executor installed by one
 * test has to be put back for the next.
 */
#include "core/utils/main_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "core/utils/check.h"
#include "support/time_scale.h"

namespace brixo {
namespace {

using std::chrono::milliseconds;
using test::Scaled;

TEST(MainQueueTest, TasksFromManyThreadsRunOnThePumpInPostingOrder) {
  constexpr int kThreads = 8;
  constexpr int kTasksPerThread = 500;
  std::mutex mutex;
  std::map<int, std::vector<int>> seen;
  int ran = 0;
  bool off_main = false;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kTasksPerThread; ++i) {
        MainQueue::Post([&, t, i] {
          if (!MainQueue::IsMainThread()) off_main = true;
          std::lock_guard lock(mutex);
          // Order is kept apart for each posting thread, since posts of different threads may
          // interleave in any way.
          seen[t].push_back(i);
          ++ran;
        });
      }
    });
  }
  // Waits for all 8 * 500 = 4000 tasks, pumping while the threads are still posting.
  EXPECT_TRUE(MainQueue::RunUntil([&] { return ran == kThreads * kTasksPerThread; },
                                  Scaled(milliseconds(20000))));
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(off_main);
  for (const auto& [thread, order] : seen) {
    ASSERT_EQ(order.size(), static_cast<size_t>(kTasksPerThread));
    for (int i = 0; i < kTasksPerThread; ++i) ASSERT_EQ(order[i], i) << "thread " << thread;
  }
}

TEST(MainQueueTest, RunUntilReportsTheTimeOut) {
  // The condition never holds, so only the time-out can end the call.
  EXPECT_FALSE(MainQueue::RunUntil([] { return false; }, milliseconds(20)));
  EXPECT_TRUE(MainQueue::IsMainThread());
}

TEST(MainQueueTest, TimersRunByDueTimeThenPostingOrder) {
  std::vector<int> order;
  // Far later than the next two, even when the thread is held up between the posts.
  MainQueue::PostAfter(Scaled(milliseconds(1000)), [&] { order.push_back(3); });
  MainQueue::PostAfter(milliseconds(10), [&] { order.push_back(1); });
  MainQueue::PostAfter(milliseconds(10), [&] { order.push_back(2); });
  // Posted last but without a delay, so it runs before the three timers.
  MainQueue::Post([&] { order.push_back(0); });
  EXPECT_TRUE(MainQueue::RunUntil([&] { return order.size() == 4; }, Scaled(milliseconds(5000))));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(MainQueueTest, RunUntilIdleRunsWhatTasksPostButNotFutureTimers) {
  std::vector<int> order;
  bool timer_ran = false;
  // A minute ahead: RunUntilIdle has to return without waiting for it.
  MainQueue::PostAfter(milliseconds(60000), [&] { timer_ran = true; });
  MainQueue::Post([&] {
    order.push_back(1);
    MainQueue::Post([&] { order.push_back(2); });
  });
  MainQueue::RunUntilIdle();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_FALSE(timer_ran);
}

TEST(MainQueueTest, PumpingNeverNests) {
  std::vector<CheckFailure> failures;
  const CheckHandler previous =
      SetCheckHandler([&](const CheckFailure& failure) { failures.push_back(failure); });
  // Starts as true, so that false can only come from the inner RunUntil.
  bool inner_result = true;
  bool inner_ran = false;
  MainQueue::Post([&] {
    MainQueue::Post([&] { inner_ran = true; });
    // Pumping from inside a task is refused: the call returns false with one check failure, and
    // the task posted above waits for the outer pump.
    inner_result = MainQueue::RunUntil([&] { return inner_ran; }, milliseconds(10));
  });
  MainQueue::RunUntilIdle();
  // The handler writes to the local failures, so it must be replaced before the test ends.
  SetCheckHandler(previous);
  EXPECT_FALSE(inner_result);
  EXPECT_TRUE(inner_ran) << "the outer pump ran the task afterwards";
  EXPECT_EQ(failures.size(), 1u);
}

TEST(MainQueueTest, RunReturnsAfterQuit) {
  int ran = 0;
  MainQueue::Post([&] { ++ran; });
  MainQueue::PostAfter(milliseconds(5), [&] {
    ++ran;
    MainQueue::Quit();
  });
  MainQueue::Run();
  EXPECT_EQ(ran, 2);
}

TEST(MainQueueTest, RunWakesForATimerAnotherThreadSetsWhileItSleeps) {
  // Run sleeps without a time-out while nothing is due: a sooner timer from
  // another thread must end that sleep.
  std::mutex mutex;
  std::condition_variable done;
  bool quit = false;
  std::thread setter;
  // Without the timer Run would never return. After the scaled 5 seconds this thread ends it
  // instead, and quit, still false, tells the two endings apart.
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!done.wait_for(lock, Scaled(std::chrono::seconds(5)), [&] { return quit; })) {
      MainQueue::Post([] { MainQueue::Quit(); });
    }
  });
  const auto start = std::chrono::steady_clock::now();
  MainQueue::Post([&] {
    // The thread is started by a task, so the timer is set only once Run is pumping.
    setter = std::thread([&] {
      MainQueue::PostAfter(milliseconds(30), [&] {
        MainQueue::Quit();
        const std::lock_guard lock(mutex);
        quit = true;
        done.notify_all();
      });
    });
  });
  MainQueue::Run();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  {
    const std::lock_guard lock(mutex);
    EXPECT_TRUE(quit) << "the timer never ran";
    // Releases the watchdog if it is still waiting, so that the join below does not last until its
    // time-out.
    quit = true;
    done.notify_all();
  }
  setter.join();
  watchdog.join();
  // The clock was read before the timer was set, so the full delay lies within elapsed.
  EXPECT_GE(elapsed, milliseconds(30));
}

// Stores tasks without running them, so a test can count what reached the executor.
class RecordingExecutor : public MainQueue::Executor {
 public:
  void Post(MainQueue::Task task) override { posted.push_back(std::move(task)); }
  void PostAfter(milliseconds, MainQueue::Task task) override { posted.push_back(std::move(task)); }
  bool IsMainThread() const override { return true; }
  std::vector<MainQueue::Task> posted;
};

TEST(MainQueueTest, AnInstalledExecutorTakesEveryTask) {
  auto executor = std::make_shared<RecordingExecutor>();
  MainQueue::Install(executor);
  MainQueue::Post([] {});
  MainQueue::PostAfter(milliseconds(1), [] {});
  // Installing null brings back the built-in loop; the local shared pointer keeps the executor
  // readable afterwards.
  MainQueue::Install(nullptr);
  EXPECT_EQ(executor->posted.size(), 2u);
  bool ran = false;
  MainQueue::Post([&] { ran = true; });
  MainQueue::RunUntilIdle();
  EXPECT_TRUE(ran) << "back on the built-in loop";
}

}  // namespace
}  // namespace brixo
