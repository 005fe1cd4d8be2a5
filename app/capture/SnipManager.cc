/*
 * Runs one capture at a time, from reading the window list to announcing the end. Starting reads
 * the windows and requests a snapshot; once that succeeds, each screen gets a controller and a
 * panel. Every ending, whether a finished picture, a failure, a changed screen or desktop, or the
 * application quitting, goes through the same routine, which hides the panels, gives up the
 * controllers and posts the notification. The working flag guards both ends, so a second start or
 * a second end does nothing.
 */
#include "app/capture/SnipManager.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVariantMap>

#include "app/capture/DesktopChangeFilter.h"
#include "app/capture/PortalScreenSource.h"
#include "app/capture/QtScreenSource.h"
#include "app/capture/SnipWindow.h"
#include "app/capture/SnipWindowController.h"
#include "app/kit/AppLog.h"
#include "app/kit/BXKUtils.h"
#include "app/kit/ScreenNotificationCenter.h"

namespace {

QPointF cursorLocation() { return QCursor::pos(); }

// A Wayland client reads no screen itself: the desktop portal takes the
// picture, and there is no window list to offer.
std::unique_ptr<ScreenSource> platformScreenSource() {
  if (BXKUtils::isWaylandSession()) {
    return std::make_unique<PortalScreenSource>();
  }
  return std::make_unique<QtScreenSource>();
}

}  // namespace

SnipManager* SnipManager::sharedManager() {
  static SnipManager instance;
  return &instance;
}

SnipManager::SnipManager()
    : screenSource_(platformScreenSource()),
      mouseLocation_(cursorLocation),
      desktopChangeFilter_(std::make_unique<DesktopChangeFilter>([this] { screenChanged(); })) {
  QCoreApplication::instance()->installNativeEventFilter(desktopChangeFilter_.get());
  connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
    watchScreen(screen);
    screenChanged();
  });
  connect(qGuiApp, &QGuiApplication::screenRemoved, this, &SnipManager::screenChanged);
  // Screens already present send no screenAdded, so they are watched from here.
  for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
  // No panel may outlive the application object.
  connect(qGuiApp, &QCoreApplication::aboutToQuit, this, [this] { endCapture(); });
}

SnipManager::~SnipManager() {
  // This static object may be destroyed after the application object, and then there is nothing
  // left to remove the filter from.
  if (QCoreApplication::instance() != nullptr) {
    QCoreApplication::instance()->removeNativeEventFilter(desktopChangeFilter_.get());
  }
}

void SnipManager::watchScreen(QScreen* screen) {
  connect(screen, &QScreen::geometryChanged, this, &SnipManager::screenChanged);
}

void SnipManager::setScreenSource(std::unique_ptr<ScreenSource> source) {
  screenSource_ = source ? std::move(source) : platformScreenSource();
}

void SnipManager::setMouseLocation(MouseLocation mouseLocation) {
  mouseLocation_ = mouseLocation ? std::move(mouseLocation) : MouseLocation(cursorLocation);
}

bool SnipManager::isCurrent(const SnipWindowController* controller) const {
  for (const auto& current : windowControllerArray_) {
    if (current.get() == controller) return true;
  }
  return false;
}

void SnipManager::startCapture() {
  if (isWorking_) return;
  isWorking_ = true;
  // Read before any panel exists, so no panel is ever in it.
  arrayRect_ = screenSource_->windows();
  // Suppose capture 1 is ended by a screen change and capture 2 starts before the first picture
  // arrives: the late callback carries 1, finds 2 and returns. The working flag covers the case
  // where no later capture has started. A source that reads the screens directly calls back before
  // snapshot() returns, so the panels then appear within this call.
  const uint64_t capture = ++captureGeneration_;
  screenSource_->snapshot([this, capture](bool taken) {
    // A capture that ended meanwhile, or a later one, keeps its own course.
    if (capture != captureGeneration_ || !isWorking_) return;
    if (!taken) {
      endCapture();
      return;
    }
    showPanels();
  });
}

void SnipManager::showPanels() {
  const std::vector<QRect> screens = screenSource_->screens();
  qCInfo(appLog, "capture: start on %zu screens, %zu windows", screens.size(), arrayRect_.size());
  if (screens.empty()) {
    qWarning("capture: no screen to capture");
    endCapture();
    return;
  }
  for (const QRect& screen : screens) {
    auto controller = std::make_unique<SnipWindowController>();
    controller->setWindow(std::make_unique<SnipWindow>(screen));
    SnipWindowController& started = *controller;
    // Listed before it starts, so that a failed start is cleaned up by endCapture() along with the
    // panels already showing on other screens.
    windowControllerArray_.push_back(std::move(controller));
    captureState_ = kStateHovering;
    if (!started.startCaptureWithScreen(screen)) {
      qWarning("capture: no picture of the screen at (%d, %d); is this an X11 session?", screen.x(),
               screen.y());
      endCapture();
      return;
    }
  }
}

void SnipManager::endCapture(const QImage& picture) {
  if (!isWorking_) return;
  // Cleared first, so a nested call made while the panels are being hidden returns at once.
  isWorking_ = false;
  qCInfo(appLog, "capture: end %s", picture.isNull() ? "without a picture" : "with a picture");
  // Deletion is deferred to the event loop, so the panels are hidden here to vanish without
  // waiting for it.
  for (const auto& controller : windowControllerArray_) controller->window()->hide();
  clearController();
  QVariantMap userInfo;
  if (!picture.isNull()) userInfo.insert(QStringLiteral("image"), picture);
  // Posted last: the flag is down and the controller list empty by now, so an observer can start a
  // new capture from its handler.
  ScreenNotificationCenter::defaultCenter().post(kNotifyCaptureEnd, {}, userInfo);
}

void SnipManager::clearController() {
  // Their panels may be delivering the event that ended the capture.
  for (auto& controller : windowControllerArray_) controller.release()->deleteLater();
  windowControllerArray_.clear();
}

void SnipManager::screenChanged() {
  if (isWorking_) endCapture();
}
