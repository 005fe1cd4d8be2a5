/*
 * Checks that a listener list stays correct when it changes while it is being walked, both from
 * inside a call and from other threads. The fixture turns each walk into a list of names, so a
 * case is simply the order of calls expected in the walk that makes the change and in the one
 * after it. The threaded tests look at the return of a removal: a call in progress must have ended
 * by then, and no later walk may call the listener.
 */
#include "core/utils/listener_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/time_scale.h"

namespace brixo {
namespace {

using std::chrono::milliseconds;

struct Named {
  std::string name;
  std::function<void()> on_call;
};

// Listeners a, b and c that record their calls; one of them may act when called.
class WalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (Named* listener : {&a_, &b_, &c_}) list_.Add(listener);
  }

  // Notes the name before running on_call, so a listener that removes itself still appears in the
  // walk that removed it.
  std::vector<std::string> Walk() {
    std::vector<std::string> calls;
    list_.ForEach([&](Named& listener) {
      calls.push_back(listener.name);
      if (listener.on_call) listener.on_call();
    });
    return calls;
  }

  Named a_{"a", nullptr};
  Named b_{"b", nullptr};
  Named c_{"c", nullptr};
  ListenerList<Named*> list_;
};

TEST_F(WalkTest, ListenersRemovedOrAddedDuringAWalk) {
  Named d{"d", nullptr};
  const struct {
    const char* name;
    Named* acting;
    std::function<void()> action;
    std::vector<std::string> first_walk;
    // Shows the lasting effect of the action: d, added while a is called, is left out of the first
    // walk and ends the second.
    std::vector<std::string> second_walk;
  } cases[] = {
      {"removes itself", &b_, [&] { list_.Remove(&b_); }, {"a", "b", "c"}, {"a", "c"}},
      {"removes a later one", &a_, [&] { list_.Remove(&c_); }, {"a", "b"}, {"a", "b"}},
      {"removes an earlier one", &c_, [&] { list_.Remove(&a_); }, {"a", "b", "c"}, {"b", "c"}},
      {"removes every other one",
       &a_,
       [&] {
         // Both go while a is being called, so the walk under way must end after a.
         list_.RemoveAll(&b_);
         list_.RemoveAll(&c_);
       },
       {"a"},
       {"a"}},
      {"adds one", &a_, [&] { list_.AddOnce(&d); }, {"a", "b", "c"}, {"a", "b", "c", "d"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share list_, so each starts by emptying it of all copies, d included, and then
    // restores the order a, b, c.
    for (Named* listener : {&a_, &b_, &c_, &d}) list_.RemoveAll(listener);
    for (Named* listener : {&a_, &b_, &c_}) list_.Add(listener);
    // Acts in the first walk only; the second walk then shows the result without changing the list
    // again.
    c.acting->on_call = [&] {
      c.acting->on_call = nullptr;
      c.action();
    };
    EXPECT_EQ(Walk(), c.first_walk);
    EXPECT_EQ(Walk(), c.second_walk);
  }
}

TEST_F(WalkTest, DuplicatesAreKeptOrRefusedAndRemovedOneOrAllAtATime) {
  list_.Add(&a_);
  EXPECT_FALSE(list_.AddOnce(&b_));
  EXPECT_EQ(Walk(), (std::vector<std::string>{"a", "b", "c", "a"}));
  // Takes out just the first of the equal entries: a, b, c, a becomes b, c, a.
  list_.Remove(&a_);
  EXPECT_EQ(Walk(), (std::vector<std::string>{"b", "c", "a"}));
  list_.Add(&b_);
  // At this point the list is b, c, a, b, and both entries for b go at once.
  list_.RemoveAll(&b_);
  EXPECT_EQ(Walk(), (std::vector<std::string>{"c", "a"}));
  EXPECT_FALSE(list_.Contains(&b_));
  EXPECT_EQ(list_.size(), 2u);
}

TEST(ListenerListTest, SharedListenersStayAliveWhileHeld) {
  ListenerList<std::shared_ptr<Named>> list;
  auto held = std::make_shared<Named>(Named{"held", nullptr});
  const std::weak_ptr<Named> watch = held;
  // Moving leaves the list with the sole strong reference, so watch tells whether the list still
  // holds the listener.
  list.Add(std::move(held));
  EXPECT_EQ(list.Snapshot().front()->name, "held");
  EXPECT_FALSE(watch.expired());
  // The list is searched by raw pointer. The temporary from lock() keeps the object alive until
  // the end of this statement, so it has expired by the next one.
  list.Remove(watch.lock().get());
  EXPECT_TRUE(watch.expired());
}

// A remover on another thread must wait for the call in progress: the
// listener may be deleted as soon as Remove returns.
TEST(ListenerListTest, RemoveFromAnotherThreadWaitsForTheCallInProgress) {
  ListenerList<Named*> list;
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool remove_started = false;
  bool remove_returned = false;
  bool returned_during_call = false;
  int calls = 0;
  Named listener{"slow", [&] {
                   std::unique_lock lock(mutex);
                   ++calls;
                   entered = true;
                   changed.notify_all();
                   changed.wait_for(lock, milliseconds(5000), [&] { return remove_started; });
                   // Remove must still be waiting when the call ends.
                   changed.wait_for(lock, test::Scaled(milliseconds(100)),
                                    [&] { return remove_returned; });
                   returned_during_call = remove_returned;
                 }};
  list.Add(&listener);
  std::thread walker([&] {
    // Walks twice, so that a listener still in the list after Remove would raise calls to 2.
    for (int i = 0; i < 2; ++i) list.ForEach([](Named& named) { named.on_call(); });
  });
  {
    std::unique_lock lock(mutex);
    // Remove has to meet a call in progress; started earlier, it could take the listener out
    // before the first walk reached it.
    ASSERT_TRUE(changed.wait_for(lock, milliseconds(5000), [&] { return entered; }));
    remove_started = true;
    changed.notify_all();
  }
  // Called with the mutex released: the listener needs it to finish and Remove waits for the
  // listener, so holding it here would deadlock.
  list.Remove(&listener);
  {
    std::lock_guard lock(mutex);
    remove_returned = true;
    changed.notify_all();
  }
  walker.join();
  EXPECT_FALSE(returned_during_call);
  EXPECT_EQ(calls, 1) << "not called again by the next walk";
}

// Every thread walks and removes at once; nothing is called once its removal returned.
TEST(ListenerListTest, ManyWalkersAndRemoversNeverCallARemovedListener) {
  constexpr int kListeners = 64;
  struct Counted {
    std::atomic<bool> removed{false};
    std::atomic<int> late_calls{0};
  };
  std::vector<Counted> listeners(kListeners);
  ListenerList<Counted*> list;
  for (Counted& listener : listeners) list.Add(&listener);
  std::atomic<bool> done{false};
  std::vector<std::thread> walkers;
  for (int t = 0; t < 4; ++t) {
    walkers.emplace_back([&] {
      while (!done) {
        list.ForEach([](Counted& listener) {
          if (listener.removed) ++listener.late_calls;
        });
      }
    });
  }
  for (Counted& listener : listeners) {
    list.Remove(&listener);
    // Set only after Remove has returned, so a call that finds it true came too late.
    listener.removed = true;
  }
  done = true;
  for (std::thread& walker : walkers) walker.join();
  for (const Counted& listener : listeners) EXPECT_EQ(listener.late_calls, 0);
}

}  // namespace
}  // namespace brixo
