/*
 * Places the refresh header and footer in a shown scroll view and checks their labels, spinner,
 * position and load count. Some tests call the component's scroll methods directly, which gives
 * exact offsets; others send wheel events, which have to pass through the host. The fixture turns
 * animation off, so positions can be read right after a call, and shortens the delay after which
 * the host takes a gesture as ended.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "app/kit/Animation.h"
#include "app/kit/RefreshScrollView/BXKRefreshFooter.h"
#include "app/kit/RefreshScrollView/BXKRefreshHeader.h"
#include "app/kit/RefreshScrollView/BXKRefreshScrollView.h"
#include "app/kit/RefreshScrollView/OverscrollTracker.h"
#include "app/kit/Views/BXKSpinner.h"
#include "tests/app/support/app_test.h"
#include "tests/app/support/wheel_event.h"

namespace {

using State = BXKRefreshComponent::BXKRefreshState;
using brixo::test::WaitFor;

using brixo::test::wheel;

class BXKRefreshScrollViewTest : public brixo::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    if (HasFatalFailure()) return;
    // A static setting shared with other tests, so TearDown restores it.
    Animation::setDefaultDurationMs(0);
    auto content = std::make_unique<QWidget>();
    content->setFixedSize(480, documentHeight);
    // release() gives the content up to the host; the tests reach it later through host.widget().
    host.setWidget(content.release());
    host.resize(500, 300);
    // Keeps the wait short in tests where the load starts only after the gesture has ended.
    host.overscrollTracker().setGestureEndDelayMs(1);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  }
  void TearDown() override {
    Animation::setDefaultDurationMs(250);
    AppTest::TearDown();
  }

  // The header belongs to the host, so the reference is good only until another header is set.
  BXKRefreshHeader& addHeader() {
    host.setRefreshHeader(std::make_unique<BXKRefreshHeader>([this] { ++loads; }));
    return *host.refreshHeader();
  }

  int documentHeight = 1000;
  BXKRefreshScrollView host;
  int loads = 0;
};

TEST_F(BXKRefreshScrollViewTest, NewComponentSitsAboveTheTopEdge) {
  EXPECT_EQ(addHeader().geometry(), QRect(185, -15, 100, 15));
  EXPECT_EQ(host.refreshHeader()->stateLabel().text(), "Scroll to load more");
  EXPECT_FALSE(host.refreshHeader()->refreshSpinner().isAnimating());
}

TEST_F(BXKRefreshScrollViewTest, HeaderArmsPastFifteenAndLoadsOnceAtGestureEnd) {
  BXKRefreshHeader& header = addHeader();
  // -15.0 is exactly at the threshold and must not arm; -15.5 is past it.
  for (const double offset : {-15.0, -15.5}) {
    header.scrollViewContentOffsetDidChange(offset);
    const bool armed = offset < -15;
    EXPECT_EQ(header.refreshState(), armed ? State::WillRefreshing : State::Default) << offset;
    EXPECT_EQ(header.stateLabel().text(), armed ? "Release to load more" : "Scroll to load more");
  }
  header.scrollViewScrollWheelEnd();
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(header.stateLabel().text(), "Loading...");
  EXPECT_TRUE(header.refreshSpinner().isAnimating());
  // The 15 high header is wholly in view at y 0 while it loads, and just above the top edge at -15
  // after the end.
  EXPECT_EQ(header.y(), 0);
  header.scrollViewScrollWheelEnd();
  EXPECT_EQ(loads, 1) << "no second load while loading";

  // Set to something other than zero, so that the clearing by endRefreshing can be seen.
  host.setContentInsets(QMargins(1, 2, 3, 4));
  header.endRefreshing();
  EXPECT_FALSE(header.isRefreshing());
  EXPECT_FALSE(header.refreshSpinner().isAnimating());
  EXPECT_EQ(host.contentInsets(), QMargins());
  EXPECT_EQ(header.stateLabel().text(), "Loading...") << "until the content moves";
  EXPECT_EQ(header.y(), -15);
  // Takes no offset and so goes by the host's own position, which is still the top: the header is
  // no longer armed and its text changes back.
  header.scrollViewBoundsDidChange();
  EXPECT_EQ(header.stateLabel().text(), "Scroll to load more");

  header.beginRefreshing();
  header.beginRefreshing();
  EXPECT_EQ(loads, 3) << "direct calls have no guard";
}

TEST_F(BXKRefreshScrollViewTest, PreciseWheelPullLoadsThroughTheHost) {
  BXKRefreshHeader& header = addHeader();
  // The document is at its top, so a pull of 20 goes past the 15 needed and arms the header. The
  // load does not start within this call, hence the wait.
  wheel(host, 20, 0);
  EXPECT_EQ(header.refreshState(), State::WillRefreshing);
  ASSERT_TRUE(WaitFor([&] { return loads == 1; }));
  // Nothing has called endRefreshing, so the header is still loading and these gesture ends must
  // not start another load.
  for (int i = 0; i < 5; ++i) wheel(host, 30, 0, Qt::ScrollEnd);
  EXPECT_EQ(loads, 1) << "a burst while loading";
}

TEST_F(BXKRefreshScrollViewTest, FooterUnderAShortDocumentLoadsOnANotchedWheel) {
  // Far shorter than the viewport, so the visible bottom is more than 15 below the document's end
  // even at offset 0.
  host.widget()->setFixedHeight(100);
  host.setRefreshFooter(std::make_unique<BXKRefreshFooter>([this] { ++loads; }));
  BXKRefreshFooter& footer = *host.refreshFooter();
  footer.scrollViewContentOffsetDidChange(0);
  EXPECT_EQ(footer.refreshState(), State::WillRefreshing) << "visible bottom far below the end";
  wheel(host, 0, -1);
  // Checked without a wait: a notched wheel step starts the load within the event itself.
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(footer.y(), host.height() - 15);
  footer.endRefreshing();
  EXPECT_EQ(footer.y(), host.height() + 15);
}

TEST_F(BXKRefreshScrollViewTest, FooterArmsOnlyPastFifteenBelowTheEnd) {
  host.setRefreshFooter(std::make_unique<BXKRefreshFooter>([this] { ++loads; }));
  BXKRefreshFooter& footer = *host.refreshFooter();
  // The offset at which the visible bottom meets the document's end. It is computed from the live
  // viewport, whose height may be less than the host's 300.
  const int end = host.widget()->height() - host.viewport()->height();
  footer.scrollViewContentOffsetDidChange(end + 15);
  EXPECT_EQ(footer.refreshState(), State::Default);
  // With a viewport of height V this comes to V - 15: the footer moves up with the document's end
  // it hangs under.
  EXPECT_EQ(footer.y(), host.widget()->height() - (end + 15)) << "right below the end";
  footer.scrollViewContentOffsetDidChange(end + 16);
  EXPECT_EQ(footer.refreshState(), State::WillRefreshing);
}

TEST_F(BXKRefreshScrollViewTest, ANewFooterRemovesTheOld) {
  host.widget()->setFixedHeight(100);
  host.setRefreshFooter(std::make_unique<BXKRefreshFooter>([this] { ++loads; }));
  const QPointer<BXKRefreshFooter> old = host.refreshFooter();
  // Arms the old footer first: if it still listened to the host after being replaced, the wheel at
  // the end would make it load and raise the count.
  old->scrollViewContentOffsetDidChange(0);
  ASSERT_EQ(old->refreshState(), State::WillRefreshing);
  host.setRefreshFooter(std::make_unique<BXKRefreshFooter>([] {}));
  // The old footer is deleted during the call, not in a later turn of the event loop.
  EXPECT_TRUE(old.isNull());
  host.setRefreshFooter(nullptr);
  EXPECT_EQ(host.refreshFooter(), nullptr);
  wheel(host, 0, 1);
  EXPECT_EQ(loads, 0);
}

TEST(BXKRefreshStateTest, RawValues) {
  EXPECT_EQ(BXKRefreshComponent::stateFromRawValue(1), State::WillRefreshing);
  // A number that stands for no state gives an empty optional instead of an invalid enum value.
  EXPECT_EQ(BXKRefreshComponent::stateFromRawValue(3), std::nullopt);
  EXPECT_EQ(BXKRefreshComponent::stateFromRawValue(-1), std::nullopt);
}

}  // namespace
