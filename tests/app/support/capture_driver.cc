/*
 * Plays a screen capture without real screens or a real mouse. FakeScreenSource hands prepared
 * pictures and windows to the shared SnipManager, and CaptureDriver feeds it a pointer position
 * and synthetic mouse events. The input methods end in send, which stores the point before
 * delivering the event, so code that asks the manager for the mouse location agrees with the
 * event. A capture has to be started before input is sent, since the events go to its panels.
 */
#include "tests/app/support/capture_driver.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "app/capture/ImageButton.h"
#include "app/capture/SnipManager.h"
#include "app/capture/SnipView.h"
#include "app/capture/SnipWindow.h"
#include "app/capture/SnipWindowController.h"
#include "app/capture/ToolContainer.h"
#include "tests/app/support/app_test.h"

namespace brixo::test {

FakeScreenSource::FakeScreenSource(std::vector<Screen> screens, std::vector<WindowInfo> windows)
    : screens_(std::move(screens)), windows_(std::move(windows)) {}

std::vector<QRect> FakeScreenSource::screens() const {
  std::vector<QRect> frames;
  for (const Screen& screen : screens_) frames.push_back(screen.frame);
  return frames;
}

QImage FakeScreenSource::grab(const QRect& frame) const {
  for (const Screen& screen : screens_) {
    // Only an exact frame matches: a rectangle covering part of a screen gets the null image
    // below.
    if (screen.frame == frame) return screen.image;
  }
  return {};
}

std::vector<ScreenSource::WindowInfo> FakeScreenSource::windows() const { return windows_; }

QImage PositionPicture(const QSize& size, int tint) {
  QImage picture(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    // With tint 40, the pixel at (300, 10) is red 44, green 10, blue 40, as 300 % 256 is 44.
    // Columns 256 apart therefore look alike.
    for (int x = 0; x < size.width(); ++x) picture.setPixel(x, y, qRgb(x % 256, y % 256, tint));
  }
  return picture;
}

std::vector<FakeScreenSource::Screen> TwoScreens() {
  return {{kLeftScreen, PositionPicture(kLeftScreen.size(), 40)},
          {kRightScreen, PositionPicture(kRightScreen.size(), 200)}};
}

// token_ is the last member, so captureEnds_ is already built when the observer is registered.
CaptureDriver::CaptureDriver()
    : token_(ScreenNotificationCenter::defaultCenter().addObserver(
          kNotifyCaptureEnd, [this](const Notification& notification) {
            captureEnds_.push_back(notification.userInfo);
          })) {
  // The lambda reads pointer_ at each call, so moving the pointer needs no new hook.
  SnipManager::sharedManager()->setMouseLocation([this] { return pointer_; });
}

void CaptureDriver::install(std::vector<ScreenSource::WindowInfo> windows,
                            std::vector<FakeScreenSource::Screen> screens) {
  SnipManager::sharedManager()->setScreenSource(
      std::make_unique<FakeScreenSource>(std::move(screens), std::move(windows)));
}

void CaptureDriver::start(std::vector<ScreenSource::WindowInfo> windows, const QPointF& pointer,
                          std::vector<FakeScreenSource::Screen> screens) {
  install(std::move(windows), std::move(screens));
  // Set before the capture starts, so a panel that asks for the mouse at once gets this point.
  pointer_ = pointer;
  SnipManager::sharedManager()->startCapture();
  DrainEvents();
}

CaptureDriver::~CaptureDriver() {
  SnipManager* const manager = SnipManager::sharedManager();
  // Panels are ended and deleted while the fake source and pointer are still in place; only then
  // are both given back. The mouse hook holds this and must not outlive the driver.
  manager->endCapture();
  DrainEvents();
  // The panels go a turn after their capture; no test leaves them behind.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  manager->setScreenSource(nullptr);
  manager->setMouseLocation({});
}

int CaptureDriver::panelCount() const {
  return static_cast<int>(SnipManager::sharedManager()->windowControllerArray().size());
}

SnipWindowController& CaptureDriver::controller(int panel) const {
  return *SnipManager::sharedManager()->windowControllerArray().at(panel);
}

SnipWindow& CaptureDriver::panel(int panel) const { return *controller(panel).window(); }

SnipView& CaptureDriver::view(int panel) const { return *controller(panel).snipView(); }

void CaptureDriver::send(QEvent::Type type, const QPointF& global, Qt::MouseButtons buttons,
                         int panel) {
  pointer_ = global;
  if (panel < 0) {
    // Panel 0 is the fallback for a point outside every panel. The loop does not stop at a match,
    // so where panels overlap the last one wins.
    panel = 0;
    for (int i = 0; i < panelCount(); ++i) {
      if (this->panel(i).geometry().contains(global.toPoint())) panel = i;
    }
  }
  SnipWindow& target = this->panel(panel);
  // Qt names no button as the cause of a move; a drag shows only in the held buttons. In the same
  // way a release no longer counts its own button as held.
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  // The local position is the global one less the panel's origin: for a panel at (1280, 0), the
  // point (1300, 100) becomes (20, 100).
  QMouseEvent event(type, global - QPointF(target.pos()), global, button, buttons, Qt::NoModifier);
  // sendEvent delivers before it returns, so the event may live on the stack.
  QApplication::sendEvent(&target, &event);
}

void CaptureDriver::moveTo(const QPointF& global, int panel) {
  send(QEvent::MouseMove, global, Qt::NoButton, panel);
}

void CaptureDriver::press(const QPointF& global, int panel) {
  send(QEvent::MouseButtonPress, global, Qt::LeftButton, panel);
}

void CaptureDriver::dragTo(const QPointF& global, int panel) {
  send(QEvent::MouseMove, global, Qt::LeftButton, panel);
}

void CaptureDriver::release(const QPointF& global, int panel) {
  send(QEvent::MouseButtonRelease, global, Qt::NoButton, panel);
}

void CaptureDriver::doubleClick(const QPointF& global, int panel) {
  press(global, panel);
  release(global, panel);
  // Qt sends the double-click event in place of the second press.
  send(QEvent::MouseButtonDblClick, global, Qt::LeftButton, panel);
}

void CaptureDriver::select(const QPointF& from, const QPointF& to) {
  press(from);
  dragTo(to);
  release(to);
  DrainEvents();
}

void CaptureDriver::chooseTool(int tag) {
  ToolContainer* const tools = view(0).toolContainer();
  // Every button with this tag is clicked; when there is none, nothing happens and no failure is
  // raised.
  for (ImageButton* button : tools->findChildren<ImageButton*>()) {
    if (button->tag() == tag) QTest::mouseClick(button, Qt::LeftButton);
  }
  DrainEvents();
}

}  // namespace brixo::test
