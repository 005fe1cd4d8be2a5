/*
 * Drives the pull-to-refresh scroll view with synthetic wheel events and checks what its label,
 * spinner, insets and offset show. Two paths are covered: a notched wheel at the top loads at
 * once, while a precise pull loads when its gesture ends, by a pause or by a ScrollEnd phase.
 * Content 2000 high in a view 400 high leaves room to scroll away from the top.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "app/kit/Animation.h"
#include "app/kit/RefreshScrollView/OverscrollTracker.h"
#include "app/kit/Views/BXKSpinner.h"
#include "app/kit/Views/ScrollRefreshScrollView.h"
#include "tests/app/support/app_test.h"
#include "tests/app/support/wheel_event.h"

namespace {

using brixo::test::WaitFor;

using brixo::test::wheel;

class ScrollRefreshScrollViewTest : public brixo::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // here.
    if (HasFatalFailure()) return;
    // The duration is a static setting shared beyond this view, so TearDown puts 250 back.
    Animation::setDefaultDurationMs(0);
    auto content = std::make_unique<QWidget>();
    content->setFixedSize(580, 2000);
    view.setWidget(content.release());
    view.resize(600, 400);
    // A pause of 1 ms ends a precise gesture, so the waits below stay short.
    view.overscrollTracker().setGestureEndDelayMs(1);
    view.setScrollRefreshBegan([this] { ++loads; });
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  }
  void TearDown() override {
    Animation::setDefaultDurationMs(250);
    AppTest::TearDown();
  }

  ScrollRefreshScrollView view;
  int loads = 0;
};

TEST_F(ScrollRefreshScrollViewTest, NotchedWheelAtTheTopLoadsAtOnce) {
  wheel(view, 0, 1);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(view.stateLabel()->text(), "Loading...");
  EXPECT_TRUE(view.refreshSpinner()->isAnimating());
  EXPECT_EQ(view.contentInsets(), QMargins(0, 15, 0, 0));
  for (const int notches : {1, -1, 1}) wheel(view, 0, notches);
  EXPECT_EQ(loads, 1) << "wheels during the load are ignored";

  view.scrollRefreshEnded();
  EXPECT_EQ(view.stateLabel()->text(), "Scroll to load more");
  EXPECT_FALSE(view.refreshSpinner()->isAnimating());
  EXPECT_EQ(view.contentInsets(), QMargins());

  wheel(view, 0, -3);
  // Without this the next check could pass for the wrong reason, with the view still at the top.
  ASSERT_GT(view.verticalScrollBar()->value(), 0);
  wheel(view, 0, -1);
  EXPECT_EQ(loads, 1) << "away from the top a notched wheel loads nothing";
}

TEST_F(ScrollRefreshScrollViewTest, PreciseWheelLoadsAfterThePausePastFifteen) {
  for (const int pull : {15, 16}) {
    SCOPED_TRACE(pull);
    // The two deltas add up to one pull, 10 + 5 = 15 and then 10 + 6 = 16, so the limit applies to
    // the sum and not to a single event.
    wheel(view, 10, 0);
    wheel(view, pull - 10, 0);
    EXPECT_EQ(view.contentOffset(), -pull);
    EXPECT_EQ(view.stateLabel()->text(),
              pull > 15 ? "Release to load more" : "Scroll to load more");
    EXPECT_TRUE(WaitFor([&] { return view.contentOffset() == 0; })) << "eased back";
    EXPECT_EQ(loads, pull > 15 ? 1 : 0);
  }
  EXPECT_TRUE(view.isRefreshing());
  // The load begun by the pull of 16 was never ended, so this pull of 30 must not count.
  wheel(view, 30, 0, Qt::ScrollEnd);
  EXPECT_EQ(loads, 1) << "no second load while loading";
}

TEST_F(ScrollRefreshScrollViewTest, PhaseEndEndsTheGesture) {
  wheel(view, 20, 0, Qt::ScrollUpdate);
  EXPECT_EQ(view.stateLabel()->text(), "Release to load more");
  // The event moves nothing; its phase alone ends the gesture, and the load is checked right away
  // without waiting for the pause.
  wheel(view, 0, 0, Qt::ScrollEnd);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(view.stateLabel()->text(), "Loading...");
}

TEST_F(ScrollRefreshScrollViewTest, HeaderIsLaidOutAtTheFirstPullPastTheTop) {
  EXPECT_EQ(view.headerView()->geometry(), QRect(0, 0, 0, 0)) << "no layout before a pull";
  wheel(view, 5, 0);
  ASSERT_TRUE(WaitFor([&] { return view.contentOffset() == 0; }));
  // The rectangles stay after the view has eased back: the label is at (600 - 100) / 2 = 250 and
  // the spinner 15 to its left.
  EXPECT_EQ(view.headerView()->geometry(), QRect(0, -15, 600, 15));
  EXPECT_EQ(view.stateLabel()->geometry(), QRect(250, 0, 100, 15));
  EXPECT_EQ(view.refreshSpinner()->geometry(), QRect(235, 0, 15, 15));
  EXPECT_EQ(loads, 0);
}

// This test does without the fixture because SetUp shows the view, and the header does not exist
// before that.
TEST(ScrollRefreshScrollViewUnshownTest, EndedBeforeShownClearsOnlyTheFlag) {
  ScrollRefreshScrollView view;
  view.scrollRefreshEnded();
  EXPECT_EQ(view.headerView(), nullptr);
  EXPECT_FALSE(view.isRefreshing());
}

}  // namespace
