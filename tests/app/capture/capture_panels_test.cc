/*
 * Starts captures over two fake screens and checks how their panels appear and how they go away on
 * Escape, on a screen change or when a screen yields no picture. A CaptureDriver feeds the manager
 * reached through snipManager() and collects each end announcement in captureEnds(). That list
 * keeps growing from one capture to the next, so looping tests compare it with the count taken
 * before the step. An end without a picture is an announcement with empty contents. The last test
 * asks the real QtScreenSource instead of the fake.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <functional>
#include <vector>

#include "app/capture/QtScreenSource.h"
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
using brixo::test::FakeScreenSource;
using brixo::test::kLeftScreen;
using brixo::test::kRightScreen;
using brixo::test::PositionPicture;
using WindowInfo = ScreenSource::WindowInfo;

using brixo::test::snipManager;

// Black at 84/255 over the picture leaves 171/255 of each channel.
bool isDimmed(QRgb shown, QRgb original) {
  const auto near = [](int shownChannel, int originalChannel) {
    // One step of tolerance covers rounding either way: an original 200 gives 134.1, so 134 and
    // 135 pass and 133 fails.
    return std::abs(shownChannel - originalChannel * 171.0 / 255.0) <= 1.0;
  };
  return near(qRed(shown), qRed(original)) && near(qGreen(shown), qGreen(original)) &&
         near(qBlue(shown), qBlue(original));
}

class CapturePanelsTest : public brixo::test::AppTest {
 protected:
  void TearDown() override {
    // Without this the driver would live until the fixture's destructor, after AppTest::TearDown()
    // has already run.
    driver_.reset();
    AppTest::TearDown();
  }

  std::unique_ptr<CaptureDriver> driver_ = std::make_unique<CaptureDriver>();
};

TEST_F(CapturePanelsTest, EachScreenGetsAPanelOverItsOwnDimmedSnapshot) {
  const QRect window(100, 100, 200, 150);
  // The pointer is inside the window on the first screen, so that window is the one highlighted.
  driver_->start({{window, 0}}, QPointF(150, 150));
  ASSERT_EQ(driver_->panelCount(), 2);
  struct Expectation {
    QRect frame;
    int tint;
    QPoint dimmedAt;
  };
  // The dimmed points are in each panel's own coordinates. The first lies outside the window,
  // which covers x 100 to 299 and y 100 to 249; the second is on the screen without the pointer.
  // The differing tints tell the two snapshots apart.
  const Expectation panels[] = {{kLeftScreen, 40, QPoint(700, 600)},
                                {kRightScreen, 200, QPoint(500, 500)}};
  for (int i = 0; i < 2; ++i) {
    SnipWindow& panel = driver_->panel(i);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.geometry(), panels[i].frame);
    const QImage original = PositionPicture(panels[i].frame.size(), panels[i].tint);
    const QImage shown = panel.grab().toImage();
    // The pixel reads below need equal sizes, since both images are indexed with the same point.
    ASSERT_EQ(shown.size(), panels[i].frame.size());
    const QPoint at = panels[i].dimmedAt;
    EXPECT_TRUE(isDimmed(shown.pixel(at), original.pixel(at)))
        << "panel " << i << ": " << std::hex << shown.pixel(at) << " from " << original.pixel(at);
  }
  // The window under the pointer shows at full brightness.
  const QImage left = driver_->panel(0).grab().toImage();
  // Compared exactly, because an undimmed pixel goes through no blending.
  EXPECT_EQ(left.pixel(200, 200), PositionPicture(kLeftScreen.size(), 40).pixel(200, 200));
}

TEST_F(CapturePanelsTest, EscapeOnEitherPanelEndsBothAndAnnouncesItOnce) {
  for (int escaped = 0; escaped < 2; ++escaped) {
    driver_->start();
    const size_t endsBefore = driver_->captureEnds().size();
    // The panels are deleted after the capture ends; a QPointer turns null then, where a plain
    // pointer would dangle.
    const QPointer<SnipWindow> panels[] = {&driver_->panel(0), &driver_->panel(1)};
    QTest::keyClick(panels[escaped], Qt::Key_Escape);
    EXPECT_FALSE(snipManager().isWorking());
    // Hiding happens within the key press, while deletion waits for the event loop, so both
    // pointers can still be used here.
    EXPECT_FALSE(panels[0]->isVisible());
    EXPECT_FALSE(panels[1]->isVisible());
    ASSERT_EQ(driver_->captureEnds().size(), endsBefore + 1);
    EXPECT_TRUE(driver_->captureEnds().back().isEmpty());
    // Escape once more, on a panel that is going: nothing further.
    QTest::keyClick(panels[escaped], Qt::Key_Escape);
    EXPECT_EQ(driver_->captureEnds().size(), endsBefore + 1);
    EXPECT_TRUE(brixo::test::WaitFor([&] { return panels[0].isNull() && panels[1].isNull(); }))
        << "panels outlived their capture";
  }
}

TEST_F(CapturePanelsTest, AStartWhileACaptureRunsChangesNothing) {
  driver_->start();
  const SnipWindowController* const first = &driver_->controller(0);
  snipManager().startCapture();
  // Gives anything the second start might have queued a chance to run before the checks.
  DrainEvents();
  EXPECT_EQ(driver_->panelCount(), 2);
  EXPECT_EQ(&driver_->controller(0), first);
  EXPECT_TRUE(driver_->captureEnds().empty());
}

TEST_F(CapturePanelsTest, AScreenChangeEndsTheCaptureWithNoPicture) {
  QScreen* const screen = QGuiApplication::primaryScreen();
  // The signals are emitted by hand and no real screen changes, so each round begins with the same
  // set of screens.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"screen added", [screen] { Q_EMIT qGuiApp->screenAdded(screen); }},
      {"screen removed", [screen] { Q_EMIT qGuiApp->screenRemoved(screen); }},
      {"geometry changed", [screen] { Q_EMIT screen->geometryChanged(QRect(0, 0, 640, 480)); }},
  };
  for (const auto& [what, change] : changes) {
    driver_->start();
    const size_t endsBefore = driver_->captureEnds().size();
    const QPointer<SnipWindow> panel = &driver_->panel(1);
    change();
    EXPECT_FALSE(snipManager().isWorking()) << what;
    EXPECT_FALSE(panel->isVisible()) << what;
    ASSERT_EQ(driver_->captureEnds().size(), endsBefore + 1) << what;
    EXPECT_TRUE(driver_->captureEnds().back().isEmpty()) << what;
  }
}

TEST_F(CapturePanelsTest, AScreenWithoutAPictureEndsTheCaptureAtOnce) {
  // A null QImage is a screen whose grab failed. One such screen ends the whole capture, so not
  // even the readable first screen gets a panel.
  const std::vector<std::pair<const char*, std::vector<FakeScreenSource::Screen>>> cases = {
      {"second screen unreadable",
       {{kLeftScreen, PositionPicture(kLeftScreen.size(), 40)}, {kRightScreen, QImage()}}},
      {"no screen at all", {}},
  };
  for (const auto& [what, screens] : cases) {
    const size_t endsBefore = driver_->captureEnds().size();
    driver_->start({}, QPointF(640, 400), screens);
    EXPECT_FALSE(snipManager().isWorking()) << what;
    EXPECT_EQ(driver_->panelCount(), 0) << what;
    // The end is announced even though no panel was ever shown.
    ASSERT_EQ(driver_->captureEnds().size(), endsBefore + 1) << what;
    EXPECT_TRUE(driver_->captureEnds().back().isEmpty()) << what;
    // A later capture works.
    driver_->start();
    EXPECT_TRUE(snipManager().isWorking()) << what;
    // The next round needs an idle manager, because a start during a running capture changes
    // nothing.
    snipManager().endCapture();
  }
}

TEST_F(CapturePanelsTest, TheChosenShapeOutlivesItsCapture) {
  driver_->start();
  driver_->select(QPointF(100, 100), QPointF(300, 300));
  driver_->chooseTool(ToolContainer::kEllipseTag);
  ASSERT_EQ(snipManager().captureState(), SnipManager::kStateAnnotating);
  QTest::keyClick(&driver_->panel(0), Qt::Key_Escape);
  driver_->start();
  // The draw type lives in the manager and stays at 1, the value the ellipse button set, while the
  // state goes back to hovering.
  EXPECT_EQ(snipManager().drawType(), 1);
  EXPECT_EQ(snipManager().captureState(), SnipManager::kStateHovering);
}

TEST(QtScreenSourceTest, OffscreenThereAreScreensButNoWindowList) {
  const QtScreenSource source;
  EXPECT_TRUE(source.windows().empty());
  ASSERT_FALSE(source.screens().empty());
  EXPECT_EQ(source.screens().front(), QGuiApplication::primaryScreen()->geometry());
  // A spot far from every screen yields a null image, the same sign of failure the fake source
  // gives for an unreadable screen.
  EXPECT_TRUE(source.grab(QRect(-5000, -5000, 1, 1)).isNull());
}

}  // namespace
