/*
 * Drives real screen captures from outside: each test starts one through the shared SnipManager,
 * acts on it with xdotool or a root window property, and checks what comes back. CaptureOnXTest
 * keeps an xeyes window at a known place as the target and collects the userInfo of capture-end
 * notifications in ends_, where an empty map means no picture was taken. The input passes through
 * the X server and its effects arrive later through the event loop, so the tests wait for a state
 * instead of assuming it.
 */
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "app/capture/SnipManager.h"
#include "app/capture/SnipView.h"
#include "app/capture/SnipWindow.h"
#include "app/capture/SnipWindowController.h"
#include "app/capture/X11WindowList.h"
#include "tests/app/support/app_test.h"

// These run on a virtual X server of their own (ctest label xvfb), the
// screen 1280 x 800, with the program's real screens, cursor and clipboard.
namespace {

using brixo::test::WaitFor;
using WindowInfo = ScreenSource::WindowInfo;

// Must agree with the -geometry given to xeyes in SetUp, where 200x150+100+100 is width, height, x
// and y. Windows are compared with it for exact equality.
const QRect kEyes(100, 100, 200, 150);
const QRect kScreen(0, 0, 1280, 800);

SnipManager& manager() { return *SnipManager::sharedManager(); }

bool lists(const std::vector<WindowInfo>& windows, const QRect& frame, int32_t layer) {
  return std::any_of(windows.begin(), windows.end(), [&](const WindowInfo& window) {
    return window.bounds == frame && window.layer == layer;
  });
}

bool listsFrame(const std::vector<WindowInfo>& windows, const QRect& frame) {
  return std::any_of(windows.begin(), windows.end(),
                     [&](const WindowInfo& window) { return window.bounds == frame; });
}

std::string describe(const std::vector<WindowInfo>& windows) {
  std::string text;
  for (const WindowInfo& window : windows) {
    text += QStringLiteral("(%1, %2, %3, %4) layer %5; ")
                .arg(window.bounds.x())
                .arg(window.bounds.y())
                .arg(window.bounds.width())
                .arg(window.bounds.height())
                .arg(window.layer)
                .toStdString();
  }
  return text.empty() ? "none" : text;
}

// Runs an X client to its end; its standard output.
QByteArray run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  // The client may need this program's event loop (the clipboard's owner).
  WaitFor([&] { return process.state() == QProcess::NotRunning; });
  EXPECT_EQ(process.exitCode(), 0)
      << qPrintable(program) << ": " << process.readAllStandardError().constData();
  return process.readAllStandardOutput();
}

void xdotool(const QStringList& arguments) { run(QStringLiteral("xdotool"), arguments); }

class CaptureOnXTest : public brixo::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // An ASSERT that fails in the base SetUp returns only from that function, so the failure has
    // to be looked for here.
    if (HasFatalFailure()) return;
    token_ = ScreenNotificationCenter::defaultCenter().addObserver(
        kNotifyCaptureEnd,
        [this](const Notification& notification) { ends_.push_back(notification.userInfo); });
    eyes_.start(QStringLiteral("xeyes"),
                {QStringLiteral("-geometry"), QStringLiteral("200x150+100+100")});
    ASSERT_TRUE(WaitFor([] { return lists(X11WindowList::windows(), kEyes, 0); }))
        << "xeyes did not show: " << describe(X11WindowList::windows());
  }

  void TearDown() override {
    // A failed test may leave a capture running. Deferred deletes normally wait for an event loop,
    // so they are delivered by hand before the base class tears down.
    manager().endCapture();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    eyes_.kill();
    eyes_.waitForFinished();
    AppTest::TearDown();
  }

  // Starts a capture and waits until its panel is on the screen.
  void startCapture() {
    manager().startCapture();
    ASSERT_EQ(manager().windowControllerArray().size(), 1u);
    SnipWindow* const panel = manager().windowControllerArray().front()->window();
    // Input from xdotool goes to whatever is on the screen at that moment, so sending it before
    // the panel is exposed could miss the panel.
    ASSERT_TRUE(WaitFor([panel] {
      return panel->windowHandle() != nullptr && panel->windowHandle()->isExposed();
    }));
  }

  QProcess eyes_;
  std::vector<QVariantMap> ends_;
  ScreenNotificationCenter::Token token_;
};

TEST_F(CaptureOnXTest, TheWindowListIsReadBeforeAnyPanelShows) {
  startCapture();
  EXPECT_TRUE(lists(manager().arrayRect(), kEyes, 0));
  EXPECT_FALSE(listsFrame(manager().arrayRect(), kScreen));
  // The panel itself: over the whole screen, above the normal windows, in front.
  const std::vector<WindowInfo> now = X11WindowList::windows();
  ASSERT_FALSE(now.empty());
  EXPECT_EQ(now.front().bounds, kScreen);
  EXPECT_EQ(now.front().layer, 1);
}

TEST_F(CaptureOnXTest, AClickAndADoubleClickOnAWindowCaptureIt) {
  startCapture();
  const SnipView* const view = manager().windowControllerArray().front()->snipView();
  xdotool({"mousemove", "150", "150"});
  // The point (150, 150) lies inside kEyes, which spans 100 to 299 across and 100 to 249 down, so
  // hovering alone makes the view take the whole window. Waiting for that keeps the click from
  // overtaking the hover.
  ASSERT_TRUE(WaitFor([view] { return view->drawingRect() == QRectF(kEyes); }));
  xdotool({"click", "1"});
  ASSERT_TRUE(WaitFor([] { return manager().captureState() == SnipManager::kStateSelected; }));
  // The single click only selects; the capture ends with this double click, two clicks 60 ms
  // apart.
  xdotool({"click", "--repeat", "2", "--delay", "60", "1"});
  ASSERT_TRUE(WaitFor([this] { return !ends_.empty(); }));
  const QImage picture = ends_.front().value(QStringLiteral("image")).value<QImage>();
  EXPECT_EQ(picture.size(), QSize(200, 150));
  // TARGETS asks the clipboard's owner which formats it offers, not for the picture itself.
  const QByteArray targets =
      run(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "TARGETS", "-o"});
  EXPECT_TRUE(targets.contains("image/")) << targets.constData();
}

TEST_F(CaptureOnXTest, EscapeAndTheToolBarReachThePanel) {
  startCapture();
  xdotool({"key", "Escape"});
  ASSERT_TRUE(WaitFor([] { return !manager().isWorking(); }));
  EXPECT_TRUE(ends_.back().isEmpty());

  startCapture();
  xdotool({"mousemove", "150", "150", "click", "1"});
  ASSERT_TRUE(WaitFor([] { return manager().captureState() == SnipManager::kStateSelected; }));
  // The bar hangs under the window, its right edge on the window's; OK is
  // its last button.
  const QPoint ok(300 - 188 + 150 + 14, 250 + 2 + 13);
  // The window's right edge is at 300 and its bottom at 250, so the point is x = 300 - 188 + 150 +
  // 14 = 276 and y = 250 + 2 + 13 = 265. A change to the bar's size, margins or button order needs
  // new numbers here.
  xdotool({"mousemove", QString::number(ok.x()), QString::number(ok.y()), "click", "1"});
  // Escape left the first entry in ends_, so the second one belongs to this capture.
  ASSERT_TRUE(WaitFor([this] { return ends_.size() == 2; }));
  EXPECT_EQ(ends_.back().value(QStringLiteral("image")).value<QImage>().size(), kEyes.size());
}

TEST_F(CaptureOnXTest, SwitchingTheDesktopEndsTheCaptureWithNoPicture) {
  startCapture();
  xcb_connection_t* const connection = X11WindowList::connection();
  ASSERT_NE(connection, nullptr);
  const char name[] = "_NET_CURRENT_DESKTOP";
  // The zero is only_if_exists: the atom is created when no client has named it yet, so the reply
  // is usable on a bare server too. The caller frees the reply.
  xcb_intern_atom_reply_t* const atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
  ASSERT_NE(atom, nullptr);
  const uint32_t desktop = 1;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_CARDINAL, 32, 1,
                      &desktop);
  // xcb queues requests in the client; without the flush the change could stay there while the
  // test waits for its effect.
  xcb_flush(connection);
  std::free(atom);
  ASSERT_TRUE(WaitFor([] { return !manager().isWorking(); }));
  ASSERT_EQ(ends_.size(), 1u);
  EXPECT_TRUE(ends_.front().isEmpty());
}

}  // namespace
