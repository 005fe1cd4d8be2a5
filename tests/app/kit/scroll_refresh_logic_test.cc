/*
 * Checks the pull-to-refresh rules with no widget involved: wheel values, bounds and gesture ends
 * go in as plain numbers, and a text, a spinner flag, insets and header rectangles come out. The
 * fixture's closure counts loads, which tells a started load from an ignored one. A load lasts
 * until scrollRefreshEnded is called, so the tests end it by hand.
 */
#include <gtest/gtest.h>

#include "app/kit/Views/ScrollRefreshLogic.h"

namespace {

using Layout = ScrollRefreshLogic::Layout;

class ScrollRefreshLogicTest : public testing::Test {
 protected:
  void SetUp() override {
    logic.setScrollRefreshBegan([this] { ++loads; });
  }

  ScrollRefreshLogic logic;
  int loads = 0;
};

TEST_F(ScrollRefreshLogicTest, NotchedWheelAtTheTopLoadsAtOnce) {
  logic.notchedWheel(3);
  EXPECT_EQ(loads, 0) << "away from the top";
  logic.notchedWheel(0);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(logic.text(), "Loading...");
  EXPECT_TRUE(logic.isSpinning());
  EXPECT_EQ(logic.contentInsets(), QMargins(0, 15, 0, 0));
  EXPECT_EQ(logic.layout(), std::nullopt) << "loads before any layout";
  // The load is still running, so neither another wheel at the top nor a release after a pull of
  // 30 may start a second one.
  logic.notchedWheel(0);
  logic.boundsChanged(-30, 600, 600);
  logic.gestureEnded();
  EXPECT_EQ(loads, 1) << "ignored during the load";
  EXPECT_EQ(logic.text(), "Loading...");

  logic.scrollRefreshEnded();
  EXPECT_EQ(logic.text(), "Scroll to load more");
  EXPECT_FALSE(logic.isSpinning());
  EXPECT_EQ(logic.contentInsets(), QMargins());
}

TEST_F(ScrollRefreshLogicTest, GestureEndLoadsOnlyPastFifteen) {
  // 15 is the edge: at 15 the header stands at -15 + 15 = 0 and the release loads nothing, at 16
  // it stands at 1 and the release loads.
  for (const double pull : {15.0, 16.0}) {
    logic.boundsChanged(-pull, 600, 600);
    EXPECT_EQ(logic.text(), pull > 15 ? "Release to load more" : "Scroll to load more");
    EXPECT_EQ(logic.headerY(), -15 + static_cast<int>(pull)) << "follows the top edge";
    logic.gestureEnded();
    EXPECT_EQ(loads, pull > 15 ? 1 : 0) << pull;
  }
  logic.scrollRefreshEnded();
  logic.gestureEnded();
  EXPECT_EQ(loads, 2) << "the arming outlives the load";
}

TEST_F(ScrollRefreshLogicTest, HeaderIsLaidOutAtAPullPastTheTopAtANewWidth) {
  logic.boundsChanged(10, 600, 600);
  EXPECT_EQ(logic.layout(), std::nullopt) << "no pull past the top";
  logic.boundsChanged(-5, 600, 600);
  EXPECT_EQ(logic.layout(),
            (Layout{QRect(0, -15, 600, 15), QRect(250, 0, 100, 15), QRect(235, 0, 15, 15)}));
  logic.boundsChanged(-5, 600, 800);
  EXPECT_EQ(logic.layout()->header.width(), 600) << "same content width: no new layout";
  logic.boundsChanged(0, 780, 800);
  EXPECT_EQ(logic.layout()->header.width(), 600) << "a resize alone changes nothing";
  // The label is centred in the third argument, not the second: (800 - 100) / 2 = 350, where 780
  // would give 340.
  logic.boundsChanged(-1, 780, 800);
  EXPECT_EQ(logic.layout()->label, QRect(350, 0, 100, 15));
}

TEST(ScrollRefreshLogicAloneTest, EndWithoutALoadRestsAndAnEmptyClosureIsSkipped) {
  ScrollRefreshLogic logic;
  logic.scrollRefreshEnded();
  EXPECT_EQ(logic.text(), "Scroll to load more");
  EXPECT_EQ(logic.contentInsets(), QMargins());
  logic.notchedWheel(0);
  EXPECT_TRUE(logic.isRefreshing());
}

}  // namespace
