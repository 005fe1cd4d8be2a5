/*
 * Exercises the small shared building blocks of the Cocoa layer: delegate collections, callback
 * invocation, number truncation, localized text lookup, developer logging and checks that stop the
 * process. The collection tests compare snapshots by object identity and let delegates alter a set
 * during a walk or from another thread. The text lookup is process-wide and is put back after use,
 * while helpers capture log lines and turn a stop into an exception so that a test can go on after
 * it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "cocoa/BXCTypes.h"
#include "support/bxc_stop.h"
#include "support/check_capture.h"
#include "support/log_capture.h"

namespace brixo::test {
namespace {

struct Listener {
  virtual ~Listener() = default;
  virtual void Changed(int state) { seen.push_back(state); }
  std::vector<int> seen;
};

TEST(BXCDelegateSetTest, KeepsEachObjectOnceInOrderAndRemovesByIdentity) {
  BXCDelegateSet<Listener> set;
  auto a = std::make_shared<Listener>();
  auto b = std::make_shared<Listener>();
  set.add(a);
  set.add(b);
  set.add(a);
  // A null delegate is ignored, as the snapshot of just a and b shows.
  set.add(nullptr);
  EXPECT_EQ(set.snapshot(), (std::vector<std::shared_ptr<Listener>>{a, b}));

  // A different object of the same type, equal in content to a and b, removes nothing.
  set.remove(std::make_shared<Listener>().get());
  set.remove(a.get());
  EXPECT_EQ(set.snapshot(), (std::vector<std::shared_ptr<Listener>>{b}));
  EXPECT_FALSE(set.contains(a.get()));
}

TEST(BXCDelegateListTest, KeepsDuplicatesAndRemovingDropsThemAll) {
  BXCDelegateList<Listener> list;
  auto a = std::make_shared<Listener>();
  auto b = std::make_shared<Listener>();
  list.add(a);
  list.add(b);
  list.add(a);
  list.forEach([](Listener& listener) { listener.Changed(2); });
  // Added twice, so called twice in one walk; the single remove() below then drops both entries.
  EXPECT_EQ(a->seen, (std::vector<int>{2, 2}));
  list.remove(a);
  EXPECT_EQ(list.snapshot(), (std::vector<std::shared_ptr<Listener>>{b}));
}

// A delegate that removes itself and adds another while being called: the
// walk goes over the set as it was when it started.
struct SelfRemover : Listener {
  BXCDelegateSet<Listener>* set = nullptr;
  std::shared_ptr<Listener> newcomer;
  void Changed(int state) override {
    Listener::Changed(state);
    set->remove(this);
    set->add(newcomer);
  }
};

TEST(BXCDelegateSetTest, DelegatesMayChangeTheSetWhileItIsWalked) {
  BXCDelegateSet<Listener> set;
  auto remover = std::make_shared<SelfRemover>();
  auto after = std::make_shared<Listener>();
  remover->set = &set;
  remover->newcomer = std::make_shared<Listener>();
  set.add(remover);
  set.add(after);
  // The walk visits remover and after. During the first call the set shrinks to {after} and grows
  // to {after, newcomer}, yet `after` is still called once and the newcomer has to wait for the
  // next walk.
  set.forEach([](Listener& listener) { listener.Changed(0); });
  EXPECT_EQ(remover->seen.size(), 1u);
  EXPECT_EQ(after->seen.size(), 1u);
  EXPECT_TRUE(remover->newcomer->seen.empty());
  EXPECT_EQ(set.snapshot(), (std::vector<std::shared_ptr<Listener>>{after, remover->newcomer}));
}

TEST(BXCDelegateSetTest, AddsFromOneThreadWhileAnotherWalks) {
  BXCDelegateSet<Listener> set;
  std::vector<std::shared_ptr<Listener>> delegates;
  for (int i = 0; i < 200; ++i) delegates.push_back(std::make_shared<Listener>());
  std::thread adder([&] {
    for (const auto& delegate : delegates) set.add(delegate);
  });
  size_t walked = 0;
  // Ends once the adder has put in all 200 delegates. How many calls happen before that depends on
  // scheduling, so `walked` is not checked; the point is that walking and adding can overlap.
  while (set.size() < delegates.size()) {
    set.forEach([&walked](Listener&) { ++walked; });
  }
  // Joined before the locals that the thread refers to go out of scope.
  adder.join();
  EXPECT_EQ(set.snapshot(), delegates);
}

TEST(BXCChannelTypeTest, NumbersAreTheOnesTheAppPassesAround) {
  // The wire's 32-bit integer, as the core keeps it.
  static_assert(std::is_same_v<std::underlying_type_t<BXCChannelType>, int32_t>);
  EXPECT_EQ(brixo::WireNumber(BXCChannelTypeNone), 0);
  EXPECT_EQ(brixo::WireNumber(BXCChannelTypeChannel), 1);
  EXPECT_EQ(brixo::WireNumber(BXCChannelTypeIM), 2);
}

TEST(BXCInvokeTest, AnEmptyCallbackIsNotCalled) {
  BXCFailureBlock empty;
  // Calling an empty std::function directly would throw std::bad_function_call, so BXCInvoke has
  // to test for it.
  BXCInvoke(empty, BXCError{"d", 1, "x"});
  BXCError seen;
  BXCFailureBlock failure = [&seen](const BXCError& error) { seen = error; };
  BXCInvoke(failure, BXCError{"d", 1, "x"});
  EXPECT_EQ(seen, (BXCError{"d", 1, "x"}));
}

TEST(BXCTruncationTest, DoublesBecomeDefinedIntegers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Fractions are cut toward zero, and values outside int64_t, NaN and infinity give 0. For
  // example, -1.5 becomes -1, whose low 32 bits are all ones, and 2^32 + 7 keeps 7 in its low
  // half. The last two rows mark the edges: -2^63 still fits, while 2^63 is one too many and gives
  // 0.
  const struct {
    double value;
    int64_t as_int64;
    uint32_t low32;
  } cases[] = {
      {1.9, 1, 1},
      {-1.5, -1, 0xffffffffu},
      {4294967296.0 + 7, 4294967303LL, 7},
      {1e30, 0, 0},
      {-1e30, 0, 0},
      {nan, 0, 0},
      {inf, 0, 0},
      {-9223372036854775808.0, std::numeric_limits<int64_t>::min(), 0},
      {9223372036854775808.0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BXCTruncatedInt64(c.value), c.as_int64) << c.value;
    EXPECT_EQ(BXCTruncatedLow32(c.value), c.low32) << c.value;
  }
  // The low 32 bits of 0x1ffffffff are all ones, which reads as -1 when signed.
  EXPECT_EQ(BXCLowInt32(0x1'ffff'ffffULL), -1);
}

TEST(BXCLocalizedStringTest, KeyItselfUntilALookupIsInstalled) {
  EXPECT_EQ(BXCLocalizedString("S_KEY"), "S_KEY");
  BXCLocalizedStringLookup previous =
      BXCSetLocalizedStringLookup([](const std::string& key) { return "text of " + key; });
  EXPECT_EQ(BXCLocalizedString("S_KEY"), "text of S_KEY");
  // Installing returns the lookup that was there before, and handing it back restores the
  // process-wide state for other tests.
  BXCSetLocalizedStringLookup(std::move(previous));
  EXPECT_EQ(BXCLocalizedString("S_KEY"), "S_KEY");
}

TEST(BXCLogLineTest, DeveloperLinesGoToTheCoreDiagnosticsWithTheirPlace) {
  LogCapture log;
  BXC_LOG("Channel %s has %d unread messages", "c1", 3);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].first, LogLevel::kInfo);
  EXPECT_NE(lines[0].second.find(" [Line "), std::string::npos) << lines[0].second;
  EXPECT_NE(lines[0].second.find("] Channel c1 has 3 unread messages"), std::string::npos)
      << lines[0].second;
}

TEST(BXCCheckTest, AFailedCheckIsReportedThenStops) {
  CheckCapture checks;
  // Makes a failed check throw BXCStopped instead of ending the process, which is what lets the
  // catch below look at the failure.
  ScopedStopThrows stops;
  BXC_CHECK(1 + 1 == 2, "arithmetic");
  EXPECT_TRUE(checks.failures().empty());
  try {
    BXC_CHECK(1 + 1 == 3, "one and one");
    FAIL() << "no stop";
  } catch (const BXCStopped& stopped) {
    EXPECT_EQ(stopped.failure.expression, "one and one");
    // The TEST macro places this block in a method called TestBody, and that is the function name
    // the check records.
    EXPECT_EQ(stopped.failure.function, "TestBody");
  }
  EXPECT_EQ(checks.expressions(), (std::vector<std::string>{"one and one"}));
}

TEST(BXCCheckDeathTest, StopsTheProcessByDefault) {
  // No ScopedStopThrows here: the statement runs in a child process that must die, and its error
  // output is matched against the text.
  EXPECT_DEATH(BXC_CHECK(false, "nothing to go on with"), "nothing to go on with");
}

}  // namespace
}  // namespace brixo::test
