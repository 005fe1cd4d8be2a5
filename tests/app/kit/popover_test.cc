/*
 * Opens a 200 by 100 scene in a popover next to a rectangle of a source window, then checks where
 * the popover lands and when it is destroyed. Show passes the scene's ownership to
 * PopoverController::show and keeps only QPointers, which turn null when their objects are
 * deleted. That is how the tests see the release, which comes some time after the popover has
 * closed.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <memory>

#include "app/kit/ViewController/PopoverController.h"
#include "tests/app/support/app_test.h"

namespace {

using brixo::test::DrainEvents;
using brixo::test::WaitFor;
using Edge = PopoverController::Edge;

// Has a fixed size, so that the tests can work out the expected positions from it.
class SizedScene : public ViewController {
 protected:
  void setupUi(QWidget* root) override { root->resize(200, 100); }
};

class PopoverTest : public brixo::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    if (HasFatalFailure()) return;
    source_.setGeometry(100, 100, 600, 450);
    source_.show();
  }

  QPointer<PopoverController> Show(const QRect& rect, Edge edge) {
    auto scene = std::make_unique<SizedScene>();
    // Must be read before the move below, which leaves the unique_ptr empty.
    scene_ = scene.get();
    return PopoverController::show(std::move(scene), source_, rect, edge);
  }

  QWidget source_;
  QPointer<ViewController> scene_;
};

TEST_F(PopoverTest, OpensAtTheChosenSideOfTheRectangle) {
  // In the middle of the 600 by 450 window: 290 free to the left and right, 215 above and below.
  // The popover fits on each side, so no correction for the window's edges disturbs the positions.
  const QRect button(290, 215, 20, 20);
  const QRect global(source_.mapToGlobal(button.topLeft()), button.size());
  struct Case {
    Edge edge;
    QPoint topLeft;
  };
  // Half the popover's size, 100 or 50, is taken off the button's centre. QRect's bottom() and
  // right() are the last row and column inside, so + 1 gives the first one outside. With MaxY the
  // popover ends right above the button: 215 - 100 = 115 to 214 in window coordinates.
  const Case cases[] = {
      {Edge::MaxY, {global.center().x() - 100, global.top() - 100}},
      {Edge::MinY, {global.center().x() - 100, global.bottom() + 1}},
      {Edge::MinX, {global.left() - 200, global.center().y() - 50}},
      {Edge::MaxX, {global.right() + 1, global.center().y() - 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.edge));
    const QPointer<PopoverController> popover = Show(button, c.edge);
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->window()->isVisible());
    EXPECT_TRUE(popover->window()->windowFlags().testFlag(Qt::Popup));
    EXPECT_EQ(popover->window()->geometry(), QRect(c.topLeft, QSize(200, 100)));
    popover->close();
  }
}

TEST_F(PopoverTest, StaysOnTheScreen) {
  const QRect area = source_.screen()->availableGeometry();
  // Show takes a rectangle in the source window's coordinates, so the screen's corner is mapped
  // back first.
  const QPoint top = source_.mapFromGlobal(area.topLeft());
  const QPointer<PopoverController> popover = Show(QRect(top, QSize(10, 10)), Edge::MaxY);
  ASSERT_TRUE(popover);
  // Above the rectangle it would start off the top of the screen.
  EXPECT_TRUE(area.contains(popover->window()->geometry())) << popover->window()->geometry().y();
}

// A picker opened from a button at a corner of its window, centred on the
// button, would reach past the window's edge: it is moved inside instead.
TEST_F(PopoverTest, StaysInsideTheWindowItOpensFrom) {
  // In global coordinates, like the popover's own geometry it is compared with.
  const QRect frame(source_.mapToGlobal(QPoint(0, 0)), source_.size());
  // For the bottom right button the centre is x 579, so a centred popover would cover 479 to 678,
  // past the window's last column at 599. The button at x 10 that opens to the left would put it
  // at -190.
  const struct {
    const char* corner;
    QRect button;
    Edge edge;
  } cases[] = {
      {"bottom right", QRect(570, 420, 20, 20), Edge::MaxY},
      {"bottom left", QRect(10, 420, 20, 20), Edge::MaxY},
      {"top right", QRect(570, 10, 20, 20), Edge::MinY},
      {"left, opening to the left", QRect(10, 215, 20, 20), Edge::MinX},
      {"right, opening to the right", QRect(570, 215, 20, 20), Edge::MaxX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.corner);
    const QPointer<PopoverController> popover = Show(c.button, c.edge);
    ASSERT_TRUE(popover);
    const QRect shown = popover->window()->geometry();
    EXPECT_TRUE(frame.contains(shown)) << shown.x() << "," << shown.y();
    EXPECT_EQ(shown.size(), QSize(200, 100));
    popover->close();
  }
}

TEST_F(PopoverTest, CloseEscAndHidingLetGoOfTheSceneALoopTurnLater) {
  QPointer<PopoverController> popover = Show(QRect(10, 10, 20, 20), Edge::MaxY);
  // Hides the window at once but keeps the popover and scene alive until the event loop runs, so
  // the two checks that follow may still use them.
  popover->close();
  EXPECT_FALSE(popover->window()->isVisible());
  EXPECT_TRUE(scene_);  // still there for the code that closed it
  EXPECT_TRUE(WaitFor([&] { return popover.isNull() && scene_.isNull(); }));

  popover = Show(QRect(10, 10, 20, 20), Edge::MaxY);
  // Esc and a plain hide of the window must end in the same release as close(), though neither
  // calls it directly from here.
  QTest::keyClick(popover->window(), Qt::Key_Escape);
  EXPECT_TRUE(WaitFor([&] { return popover.isNull() && scene_.isNull(); }));

  popover = Show(QRect(10, 10, 20, 20), Edge::MaxY);
  popover->window()->hide();  // as a click outside does
  EXPECT_TRUE(WaitFor([&] { return popover.isNull() && scene_.isNull(); }));
  DrainEvents();
}

}  // namespace
