/*
 * Runs the header and footer logic without widgets: offsets, gesture ends and host sizes go in,
 * and state, text and moves come out. An offset past the threshold arms a component, the end of
 * the gesture starts the load of an armed one, and endRefreshing finishes it. takeMove hands over
 * the pending move and clears it, so the tests take each move before they provoke the next.
 */
#include <gtest/gtest.h>

#include <optional>

#include "app/kit/RefreshScrollView/BXKRefreshFooterLogic.h"
#include "app/kit/RefreshScrollView/BXKRefreshHeaderLogic.h"

namespace {

using State = BXKRefreshComponentLogic::State;
using Host = BXKRefreshComponentLogic::Host;
using Move = BXKRefreshComponentLogic::Move;

// A 300-high host whose viewport shows 280 of a 1000-high document.
const Host kHost{300, 280, 1000};

TEST(BXKRefreshHeaderLogicTest, ArmsPastFifteenAndLoadsOnceAtGestureEnd) {
  int loads = 0;
  BXKRefreshHeaderLogic header([&] { ++loads; });
  header.attach(500);
  EXPECT_EQ(header.frame(), QRect(185, -15, 100, 15));
  EXPECT_EQ(header.text(), "Scroll to load more");

  // The header's y is -15 minus the offset: 0 at -15 and -55 at 40, while the 0.5 at -15.5 comes
  // out as 0. Exactly -15 does not arm, and scrolling back to 40 disarms.
  const struct {
    double offset;
    State state;
    const char* text;
    int y;
  } kPulls[] = {
      {-15, State::Default, "Scroll to load more", 0},
      {-15.5, State::WillRefreshing, "Release to load more", 0},
      {40, State::Default, "Scroll to load more", -55},
  };
  for (const auto& pull : kPulls) {
    header.boundsDidChange(pull.offset, kHost);
    EXPECT_EQ(header.refreshState(), pull.state) << pull.offset;
    EXPECT_EQ(header.text(), pull.text) << pull.offset;
    EXPECT_EQ(header.takeMove(), (Move{pull.y, false})) << "follows the top edge";
  }
  header.boundsDidChange(-20, kHost);
  // Discards the move of this pull, so that the next one read comes from the load.
  header.takeMove();

  header.scrollWheelEnd(kHost);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(header.text(), "Loading...");
  EXPECT_TRUE(header.isSpinning());
  // The flag is true for the moves into and out of the resting place, and false while the
  // component follows the content.
  EXPECT_EQ(header.takeMove(), (Move{0, true}));
  header.scrollWheelEnd(kHost);
  header.boundsDidChange(-40, kHost);
  EXPECT_EQ(loads, 1) << "no second load while loading";
  EXPECT_EQ(header.takeMove(), std::nullopt) << "bounds ignored while loading";

  // The result tells whether a load was running, and with it whether the host should clear its
  // insets. The second call returns false yet still queues the move.
  EXPECT_TRUE(header.endRefreshing(kHost)) << "the host's insets clear";
  EXPECT_FALSE(header.isRefreshing());
  EXPECT_FALSE(header.isSpinning());
  EXPECT_EQ(header.text(), "Loading...") << "until the content moves";
  EXPECT_EQ(header.takeMove(), (Move{-15, true}));
  EXPECT_FALSE(header.endRefreshing(kHost)) << "no load: insets stay";
  EXPECT_EQ(header.takeMove(), (Move{-15, true})) << "still slides out";

  // No new pull is needed: the state armed at -20 was not reset by the load, so a further gesture
  // end loads again.
  header.scrollWheelEnd(kHost);
  EXPECT_EQ(loads, 2) << "the arming outlives the load";
  header.endRefreshing(kHost);
  header.beginRefreshing(kHost);
  header.beginRefreshing(kHost);
  EXPECT_EQ(loads, 4) << "direct calls have no guard";
}

TEST(BXKRefreshFooterLogicTest, ArmsBelowTheDocumentsEndAndRestsBelowTheHost) {
  // The visible bottom is the offset plus 280: 735 gives 1015, exactly 15 past the end, and 736
  // gives 1016, which arms. The footer's y is the document height minus the offset, so 1000 - 735
  // = 265.
  const struct {
    Host host;
    double offset;
    State state;
    std::optional<Move> move;
  } kCases[] = {
      // The visible bottom 15 below the end: right below it, not armed.
      {kHost, 735, State::Default, Move{265, false}},
      {kHost, 736, State::WillRefreshing, Move{264, false}},
      // Above the end the footer stays where it is.
      {kHost, 700, State::Default, std::nullopt},
      // A document shorter than the viewport arms at rest.
      {Host{300, 280, 100}, 0, State::WillRefreshing, Move{100, false}},
      // Without a document nothing changes.
      {Host{300, 280, std::nullopt}, 0, State::Default, std::nullopt},
  };
  for (const auto& each : kCases) {
    // A new footer for each case, so that no armed state carries over.
    BXKRefreshFooterLogic footer([] {});
    footer.contentOffsetDidChange(each.offset, each.host);
    EXPECT_EQ(footer.refreshState(), each.state) << each.offset;
    EXPECT_EQ(footer.takeMove(), each.move) << each.offset;
  }

  int loads = 0;
  BXKRefreshFooterLogic footer([&] { ++loads; });
  footer.contentOffsetDidChange(0, Host{300, 280, 100});
  footer.scrollWheelEnd(kHost);
  EXPECT_EQ(loads, 1);
  // The host's height less 15: 300 - 15 = 285. Out of view it is the height plus 15, so 315 here
  // and 415 for the host of 400 below.
  EXPECT_EQ(footer.takeMove(), (Move{285, true})) << "in view at the bottom edge";
  footer.endRefreshing(kHost);
  EXPECT_EQ(footer.takeMove(), (Move{315, true}));
  footer.drawn(Host{400, 380, 100});
  EXPECT_EQ(footer.takeMove(), (Move{415, false})) << "each drawing";
}

TEST(BXKRefreshComponentLogicTest, WithoutAHostNothingMovesButTheLoadRuns) {
  int loads = 0;
  BXKRefreshFooterLogic footer([&] { ++loads; });
  footer.beginRefreshing(std::nullopt);
  footer.drawn(std::nullopt);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(footer.text(), "Loading...");
  EXPECT_EQ(footer.takeMove(), std::nullopt);
  EXPECT_TRUE(footer.endRefreshing(std::nullopt));
  EXPECT_EQ(footer.takeMove(), std::nullopt);

  BXKRefreshHeaderLogic header(nullptr);
  // Arms without a host, since the offset is passed in. The bounds change to 0 would disarm it,
  // but without a host it is ignored.
  header.contentOffsetDidChange(-20, std::nullopt);
  header.boundsDidChange(0, std::nullopt);
  EXPECT_EQ(header.refreshState(), State::WillRefreshing) << "bounds need a host";
  header.scrollWheelEnd(std::nullopt);
  EXPECT_TRUE(header.isRefreshing()) << "an empty closure is not called";
}

TEST(BXKRefreshComponentLogicTest, ALoadEndedByItsOwnClosureRestsOutOfView) {
  // The optional exists before the header does, so the closure can refer to the header it is built
  // into.
  std::optional<BXKRefreshHeaderLogic> header;
  header.emplace([&] { header->endRefreshing(kHost); });
  header->beginRefreshing(kHost);
  EXPECT_FALSE(header->isRefreshing());
  EXPECT_FALSE(header->isSpinning());
  // The closure ends the load while beginRefreshing is still running. beginRefreshing must
  // therefore queue its own move and set its state before the call, or they would overwrite the
  // end's.
  EXPECT_EQ(header->takeMove(), (Move{-15, true}));
}

}  // namespace
