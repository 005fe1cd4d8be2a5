/*
 * Links the desktop's events to the app: tray clicks, later launches and activation changes become
 * notifications or bring the default window up, and closing windows may end the app. The
 * constructor hooks into qApp and the window close hook, while the tray icon is only filled in and
 * shown by applicationDidFinishLaunching. Both ways of ending the app, terminate and the quit
 * rule, go through quit_. The default window is looked up afresh through defaultWindow_ each time,
 * so a replaced window is picked up.
 */
#include "app/shell/AppDelegate.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "app/kit/Additions/StringAddition.h"
#include "app/kit/AppLog.h"
#include "app/kit/BXKImage.h"
#include "app/kit/Constants.h"
#include "app/kit/DockBadge.h"
#include "app/kit/ScreenNotificationCenter.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/kit/WindowManager.h"
#include "app/shell/MainViewController.h"
#include "app/shell/SingleInstance.h"

namespace {

// Popups, tooltips and the desktop count as top-level widgets in Qt, yet must not keep the app
// alive: an open menu alone is no window the user could return to.
bool isAppWindow(const QWidget* widget) {
  switch (widget->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::Desktop:
      return false;
    default:
      return widget->isWindow();
  }
}

bool anyWindowIsVisible() {
  const QWidgetList widgets = QApplication::topLevelWidgets();
  return std::any_of(widgets.cbegin(), widgets.cend(), [](const QWidget* widget) {
    return isAppWindow(widget) && widget->isVisible();
  });
}

void post(const QString& name) { ScreenNotificationCenter::defaultCenter().post(name); }

}  // namespace

AppDelegate::AppDelegate()
    : quit_(&QCoreApplication::quit),
      defaultWindow_([] { return WindowManager::sharedManager().defaultWindow(); }),
      applicationState_(QGuiApplication::applicationState()) {
  // Without a tray statusItem_ stays null, and code that uses it has to check. The menu is made
  // either way, because statusItemMenu() dereferences it without a check.
  if (QSystemTrayIcon::isSystemTrayAvailable()) statusItem_ = std::make_unique<QSystemTrayIcon>();
  statusItemMenu_ = std::make_unique<QMenu>();
  statusItemMenu_->addAction(
      bxk::literalTitle(
          qtTrId("S_STATUS_ITEM_QUIT").arg(QGuiApplication::applicationDisplayName())),
      this, &AppDelegate::terminate);
  qApp->installEventFilter(this);
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          &AppDelegate::applicationStateDidChange);
  connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
  // A turn later: a sign-in screen closes its own window before the next one opens.
  WindowController::setAnyWindowCloseHook(
      [this] { QTimer::singleShot(0, this, &AppDelegate::quitIfNoWindowIsVisible); });
}

// The close hook and the count observer hold a bare this and live outside this object, so they are
// cleared by hand. The signal connections need no such step: Qt drops them with the receiver.
AppDelegate::~AppDelegate() {
  qApp->removeEventFilter(this);
  WindowController::setAnyWindowCloseHook({});
  DockBadge::shared().setCountObserver({});
}

QSystemTrayIcon* AppDelegate::statusItem() const { return statusItem_.get(); }

QString AppDelegate::statusItemToolTip(quint64 unreadCount) {
  const QString name = QGuiApplication::applicationDisplayName();
  if (unreadCount == 0) return name;
  // Chained arg calls fill the lowest-numbered marker first, so the text must have the name at the
  // lower number and the count at the higher.
  return qtTrId("S_STATUS_ITEM_UNREAD").arg(name).arg(unreadCount);
}

void AppDelegate::setQuitFunction(QuitFunction quit) { quit_ = std::move(quit); }

// The lookup is called without a check, unlike quit_, so it must not be empty: calling an empty
// std::function throws. It may return null, which the callers handle.
void AppDelegate::setDefaultWindowLookup(DefaultWindowLookup lookup) {
  defaultWindow_ = std::move(lookup);
}

void AppDelegate::handleReopenRequests(SingleInstance& instance) {
  connect(&instance, &SingleInstance::reopenRequested, this,
          [this] { applicationShouldHandleReopen(anyWindowIsVisible()); });
}

void AppDelegate::applicationDidFinishLaunching(const QString& notification) {
  if (statusItem_) {
    statusItem_->setIcon(BXKImage::named(QStringLiteral("status_item")));
    // The tooltip starts from the last known count, as the observer set next only hears of later
    // ones.
    updateStatusItemToolTip(DockBadge::shared().lastCount());
    DockBadge::shared().setCountObserver(
        [this](quint64 unreadCount) { updateStatusItemToolTip(unreadCount); });
    connect(statusItem_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
              // Only a plain click counts; other reasons, such as the request for the context
              // menu, must not raise the window.
              if (reason == QSystemTrayIcon::Trigger) _statusItemDidClick();
            });
    // The tray icon does not take ownership of the menu; statusItemMenu_ keeps it alive.
    statusItem_->setContextMenu(statusItemMenu_.get());
    statusItem_->show();
  }
  qCInfo(appLog, "launch with notification %s", qPrintable(notification));
}

void AppDelegate::_statusItemDidClick() {
  bringDefaultWindowToFront();
  post(statusItemClickNotification());
}

// Raises the default window whether or not another one is visible. The notification goes out
// before the window is shown, the reverse of the order in _statusItemDidClick.
bool AppDelegate::applicationShouldHandleReopen(bool /*hasVisibleWindows*/) {
  post(dockIconDidClickNotification());
  bringDefaultWindowToFront();
  return true;
}

void AppDelegate::applicationDidBecomeActive() { post(appDidBecomeActiveNotification()); }

void AppDelegate::applicationWillResignActive() {
  post(appDidResignActiveNotification());
  qCInfo(appLog, "will resign active");
}

void AppDelegate::applicationWillHide() { qCInfo(appLog, "will hide"); }

void AppDelegate::applicationWillTerminate() { qCInfo(appLog, "will terminate"); }

// False only while the default window shows the main view, so closing that leaves the app running.
// With no default window, an empty one or another screen such as sign-in, closing the last window
// ends the app.
bool AppDelegate::applicationShouldTerminateAfterLastWindowClosed() const {
  const std::shared_ptr<WindowController> window = defaultWindow_();
  if (!window || !window->contentViewController()) return true;
  return qobject_cast<MainViewController*>(window->contentViewController()) == nullptr;
}

void AppDelegate::terminate() {
  if (quit_) quit_();
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
  // The filter sits on qApp and sees the events of windows as well as widgets. One key press can
  // pass through the QWindow first and then the widget, so only the widget's turn is handled.
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
  // The desktop's own binding for Quit, whatever platform theme is in use.
  const QKeyCombination pressed = static_cast<QKeyEvent*>(event)->keyCombination();
  // The whole combination has to match: Ctrl+Shift+Q carries one more modifier and goes on to the
  // widget.
  if (pressed != QKeyCombination(Qt::ControlModifier, Qt::Key_Q)) return false;
  terminate();
  return true;
}

// Returns true only when the main view was there to take the activity. Another type, no default
// window or a different screen gives false and changes nothing.
bool AppDelegate::continueUserActivity(const UserActivity& activity) {
  if (activity.type != UserActivity::kChatViewType) return false;
  qCInfo(appLog).noquote() << "continue user activity" << activity.userInfo;
  const std::shared_ptr<WindowController> window = defaultWindow_();
  if (!window) return false;
  auto* const main = qobject_cast<MainViewController*>(window->contentViewController());
  if (!main) return false;
  main->restoreUserActivityState(activity);
  return true;
}

void AppDelegate::didUpdateUserActivity(const UserActivity& activity) {
  qCInfo(appLog).noquote() << "did update user activity" << activity.userInfo;
}

void AppDelegate::didFailToContinueUserActivity(const QString&, const QString&) {}

void AppDelegate::applicationStateDidChange(Qt::ApplicationState state) {
  // Only steps into or out of the active state matter. Active to inactive reports resigning; a
  // following inactive to hidden reports nothing; hidden to active reports becoming active.
  const Qt::ApplicationState previous = std::exchange(applicationState_, state);
  if (state == previous) return;
  if (state == Qt::ApplicationActive) {
    applicationDidBecomeActive();
  } else if (previous == Qt::ApplicationActive) {
    applicationWillResignActive();
  }
}

// Runs a turn after a window closed, so visibility is asked again here: a window opened in the
// meantime keeps the app going.
void AppDelegate::quitIfNoWindowIsVisible() {
  if (anyWindowIsVisible() || !applicationShouldTerminateAfterLastWindowClosed()) return;
  if (quit_) quit_();
}

void AppDelegate::bringDefaultWindowToFront() const {
  if (const std::shared_ptr<WindowController> window = defaultWindow_()) window->showWindow();
}

// Needs a tray icon. Its callers are the launch code and the observer set there, both inside the
// check for statusItem_.
void AppDelegate::updateStatusItemToolTip(quint64 unreadCount) {
  statusItem_->setToolTip(statusItemToolTip(unreadCount));
}
