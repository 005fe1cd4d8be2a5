/*
 * Follows a selection from the hover highlight through the click or drag that fixes it to the tool
 * bar and size tip placed around it. The driver takes pointer positions in global coordinates
 * while a view's drawingRect() is relative to its panel, so expectations translate by the screen's
 * top left. Highlights and the keyboard grab follow a pointer move one turn later, which is why
 * tests call DrainEvents() before reading them. Looping tests end the capture in each round,
 * because a start during a running capture is ignored.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <vector>

#include "app/capture/SimpleLabelView.h"
#include "app/capture/SnipManager.h"
#include "app/capture/SnipView.h"
#include "app/capture/SnipWindow.h"
#include "app/capture/SnipWindowController.h"
#include "app/capture/ToolContainer.h"
#include "tests/app/support/app_test.h"
#include "tests/app/support/capture_driver.h"

namespace {

using brixo::test::CaptureDriver;
using brixo::test::DrainEvents;
using brixo::test::kLeftScreen;
using brixo::test::kRightScreen;
using WindowInfo = ScreenSource::WindowInfo;

using brixo::test::snipManager;

class CaptureSelectionTest : public brixo::test::AppTest {
 protected:
  void TearDown() override {
    driver_.reset();
    AppTest::TearDown();
  }

  // The selection panel 0 shows, in global coordinates; empty when none.
  QRectF shownOnLeft() const {
    const SnipView& view = driver_->view(0);
    // A null image marks a view with nothing highlighted, and the empty result then differs from
    // any real selection.
    if (view.image().isNull()) return {};
    return view.drawingRect().translated(kLeftScreen.topLeft());
  }

  std::unique_ptr<CaptureDriver> driver_ = std::make_unique<CaptureDriver>();
};

TEST_F(CaptureSelectionTest, TheHoverHighlightsTheFirstFittingWindowUnderThePointer) {
  const QRect small(600, 350, 100, 100);
  const QRect large(500, 300, 400, 300);
  struct Case {
    const char* what;
    std::vector<WindowInfo> windows;
    QRectF highlighted;
  };
  // The pointer is at (650, 400) in each case, inside both small and large. The number beside a
  // rectangle is its layer: 0 is normal, 1 lies above and -1 is the desktop. Where no window
  // qualifies, the highlight falls back to the whole screen. The last window would reach x 1400
  // and is cut at 1280, which leaves 680 of its 800 points.
  const std::vector<Case> cases = {
      {"desktop: the whole screen", {}, kLeftScreen},
      {"a smaller window above the normal ones", {{small, 1}}, small},
      {"a full-screen window above the normal ones is passed over",
       {{kLeftScreen, 1}, {small, 0}},
       small},
      {"the desktop layer is passed over", {{large, -1}}, kLeftScreen},
      {"the first window hit wins", {{small, 0}, {large, 0}}, small},
      {"a window that is not under the pointer", {{QRect(0, 0, 50, 50), 0}}, kLeftScreen},
      {"a window of zero size", {{QRect(640, 400, 0, 0), 0}}, kLeftScreen},
      {"a window off every screen", {{QRect(-500, -500, 100, 100), 0}}, kLeftScreen},
      {"a window reaching past the screen is cut at its edge",
       {{QRect(600, 350, 800, 100), 0}},
       QRectF(600, 350, 680, 100)},
  };
  for (const Case& c : cases) {
    driver_->start(c.windows, QPointF(650, 400));
    // The controller holds the rectangle in global coordinates and the view draws it in its own;
    // both must agree.
    EXPECT_EQ(driver_->controller(0).captureWindowRect(), c.highlighted) << c.what;
    EXPECT_EQ(shownOnLeft(), c.highlighted) << c.what;
    snipManager().endCapture();
  }
}

TEST_F(CaptureSelectionTest, AClickTakesTheHighlightedWindowAndLaterMovesChangeNothing) {
  const QRect first(100, 100, 200, 150);
  const QRect second(600, 350, 100, 100);
  driver_->start({{first, 0}, {second, 0}}, QPointF(150, 150));
  driver_->moveTo(QPointF(650, 400));
  DrainEvents();
  // The highlight has left the first window, so the click below has to take the second.
  EXPECT_EQ(shownOnLeft(), QRectF(second));
  driver_->press(QPointF(650, 400));
  driver_->release(QPointF(650, 400));
  DrainEvents();
  // A press and release on one spot, with no drag between, accepts the highlighted rectangle as
  // the selection.
  EXPECT_EQ(snipManager().captureState(), SnipManager::kStateSelected);
  driver_->moveTo(QPointF(150, 150));
  driver_->moveTo(QPointF(1500, 300));
  DrainEvents();
  // The two moves went over the first window and then onto the other screen; neither may change a
  // selection already taken.
  EXPECT_EQ(driver_->controller(0).captureWindowRect(), QRectF(second));
  EXPECT_EQ(shownOnLeft(), QRectF(second));
  EXPECT_TRUE(driver_->view(1).image().isNull());
}

TEST_F(CaptureSelectionTest, ThePointerOnAnotherScreenMovesTheHighlightAndTheKeyPanel) {
  const QRect onRight(1400, 100, 300, 200);
  driver_->start({{onRight, 0}}, QPointF(640, 400));
  SnipWindow* const left = &driver_->panel(0);
  SnipWindow* const right = &driver_->panel(1);
  // The panel under the pointer holds the keyboard grab, so keys such as Escape reach it.
  EXPECT_EQ(QWidget::keyboardGrabber(), left);
  EXPECT_EQ(shownOnLeft(), QRectF(kLeftScreen));
  EXPECT_TRUE(driver_->view(1).image().isNull());

  // The panel on the right passes the move on to the key panel.
  driver_->moveTo(QPointF(1500, 150));
  EXPECT_EQ(QWidget::keyboardGrabber(), left) << "the hand-over waits a turn";
  DrainEvents();
  // The old panel must drop its highlight as the new one gains it, or two screens would show an
  // offer at once.
  EXPECT_TRUE(driver_->view(0).image().isNull());
  EXPECT_EQ(QWidget::keyboardGrabber(), right);
  EXPECT_EQ(driver_->view(1).drawingRect().translated(kRightScreen.topLeft()), QRectF(onRight));

  // Back over the desktop of the first screen, which shows the whole screen again.
  driver_->moveTo(QPointF(640, 400));
  DrainEvents();
  EXPECT_EQ(QWidget::keyboardGrabber(), left);
  EXPECT_EQ(shownOnLeft(), QRectF(kLeftScreen));
  EXPECT_TRUE(driver_->view(1).image().isNull());
}

TEST_F(CaptureSelectionTest, TheToolBarHangsUnderTheSelectionInsideTheScreen) {
  struct Case {
    const char* what;
    QPointF from;
    QPointF to;
    QRect bar;
  };
  // The drag counts both end points, so 300 to 499 is 200 wide with its right edge at 500. The bar
  // is 188 by 26, which puts its left at 500 - 188 = 312 and its top 2 below the selection, at
  // 402. In the second case 100 - 188 is negative and becomes 0. In the third, 802 would run off
  // the 800 high screen, so the top becomes 800 - 26 = 774.
  const std::vector<Case> cases = {
      {"right edges line up", QPointF(300, 200), QPointF(499, 399), QRect(312, 402, 188, 26)},
      {"too near the left: at the screen's left", QPointF(10, 10), QPointF(99, 99),
       QRect(0, 102, 188, 26)},
      {"at the bottom: inside the screen", QPointF(300, 700), QPointF(499, 799),
       QRect(312, 774, 188, 26)},
  };
  for (const Case& c : cases) {
    driver_->start();
    driver_->select(c.from, c.to);
    const ToolContainer* const bar = driver_->view(0).toolContainer();
    ASSERT_NE(bar, nullptr) << c.what;
    EXPECT_TRUE(bar->isVisible()) << c.what;
    EXPECT_EQ(bar->geometry(), c.bar) << c.what;
    // Hidden while the selection is pressed on.
    driver_->press(QPointF(c.from.x() + 40, c.from.y() + 40));
    // The button is still down when the round ends, so endCapture() also has to cope with an
    // unfinished drag.
    EXPECT_FALSE(bar->isVisible()) << c.what;
    snipManager().endCapture();
  }
}

TEST_F(CaptureSelectionTest, TheSizeTipSitsAtThePointerInsideTheScreen) {
  struct Case {
    const char* what;
    int panel;
    QPointF pointer;
    QRect tip;  // in the panel
  };
  // The tip is 100 by 25. At (600, 400) its top is 400 - 25 = 375. At x 1250 it would reach 1350,
  // past 1280, so it flips to 1250 - 100 = 1150. At y 10 there is no room above, and it goes to
  // 11. A pointer at y 900 is held to 800 - 25 = 775.
  const std::vector<Case> cases = {
      {"bottom-left corner at the pointer", 0, QPointF(600, 400), QRect(600, 375, 100, 25)},
      {"near the right edge: left of the pointer", 0, QPointF(1250, 400),
       QRect(1150, 375, 100, 25)},
      {"near the top: lower", 0, QPointF(600, 10), QRect(600, 11, 100, 25)},
      {"below the screen: kept inside", 0, QPointF(600, 900), QRect(600, 775, 100, 25)},
      {"left of the screen: kept inside", 1, QPointF(1200, 400), QRect(0, 375, 100, 25)},
  };
  for (const Case& c : cases) {
    const QRectF screen = c.panel == 0 ? QRectF(kLeftScreen) : QRectF(kRightScreen);
    const QPointF corner = screen.topLeft() + QPointF(100.5, 100.5);
    driver_->start({}, corner);
    // The fractions are deliberate: the selection becomes 200.75 by 101.25, so a tip that rounded
    // instead of cutting would read 201.
    driver_->select(corner, corner + QPointF(199.75, 100.25));
    const QPointF centre = corner + QPointF(100, 50);
    // A press at the centre moves the selection without resizing it. The panel is named because
    // some of the pointers lie outside its screen.
    driver_->press(centre, c.panel);
    driver_->dragTo(c.pointer, c.panel);
    const SimpleLabelView* const tip = driver_->view(c.panel).tipView();
    EXPECT_TRUE(tip->isVisible()) << c.what;
    EXPECT_EQ(tip->geometry(), c.tip) << c.what;
    // The size is the selection's, whole numbers only.
    EXPECT_EQ(tip->text(), QStringLiteral("200X101")) << c.what;
    driver_->release(c.pointer, c.panel);
    EXPECT_FALSE(tip->isVisible()) << c.what;
    snipManager().endCapture();
  }
}

TEST_F(CaptureSelectionTest, TheTipShowsAPositiveSizeWhenAnEdgeIsDraggedOverTheOther) {
  driver_->start();
  driver_->select(QPointF(100, 100), QPointF(199, 199));
  // Halfway down the left edge, so the press grabs that edge's handle.
  driver_->press(QPointF(100, 150));
  driver_->dragTo(QPointF(260, 150));
  DrainEvents();
  driver_->dragTo(QPointF(261, 150));
  // No events are drained after the last move, so the tip still gives the width for x 260, which
  // is 260 - 200 = 60. The controller already has the move to 261 and a width of 61.
  EXPECT_EQ(driver_->view(0).tipView()->text(), QStringLiteral("60X100"));
  EXPECT_EQ(driver_->controller(0).captureWindowRect(), QRectF(200, 100, 61, 100));
}

}  // namespace
