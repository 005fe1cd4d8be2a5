/*
 * Checks that FirstUse builds its object once even when sixteen threads ask together, and builds a
 * new one after Reset. The constructor counts the objects made.
 */
#include "core/utils/first_use.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace brixo {
namespace {

std::atomic<int> g_made{0};

struct Counted {
  Counted() { ++g_made; }
};

TEST(FirstUseTest, ThreadsAskingAtOnceShareOneObjectUntilReset) {
  FirstUse<Counted> slot;
  constexpr int kThreads = 16;
  std::vector<Counted*> seen(kThreads);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Threads spin here until all have been started, so that their first calls to Get overlap.
      while (!go) {
      }
      seen[t] = slot.Get();
    });
  }
  go = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(std::set<Counted*>(seen.begin(), seen.end()).size(), 1u);
  EXPECT_EQ(g_made, 1);

  slot.Reset();
  EXPECT_NE(slot.Get(), nullptr);
  EXPECT_EQ(g_made, 2);
}

}  // namespace
}  // namespace brixo
