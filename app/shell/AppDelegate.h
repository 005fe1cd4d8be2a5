#ifndef BRIXO_APP_SHELL_APP_DELEGATE_H_
#define BRIXO_APP_SHELL_APP_DELEGATE_H_

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

#include "app/shell/UserActivity.h"

class QMenu;
class QSystemTrayIcon;
class SingleInstance;
class WindowController;

// Turns the desktop's application events (a later launch, a tray click,
// activation) into the app-wide notifications the screens observe, and
// decides whether the app ends when its windows are closed.
class AppDelegate : public QObject {
  Q_OBJECT

 public:
  using QuitFunction = std::function<void()>;
  using DefaultWindowLookup = std::function<std::shared_ptr<WindowController>()>;

  // Makes the status item where the desktop has a tray.
  AppDelegate();
  ~AppDelegate() override;

  // Null where the desktop has no tray.
  QSystemTrayIcon* statusItem() const;
  // The status item's context menu: Quit.
  QMenu& statusItemMenu() const { return *statusItemMenu_; }
  // The status item's tooltip for an unread count.
  static QString statusItemToolTip(quint64 unreadCount);

  // Ending the app goes through this (QCoreApplication::quit by default).
  void setQuitFunction(QuitFunction quit);
  // Where the default window comes from (WindowManager by default).
  void setDefaultWindowLookup(DefaultWindowLookup lookup);
  // Later launches of the program reopen this one.
  void handleReopenRequests(SingleInstance& instance);

  void applicationDidFinishLaunching(const QString& notification);
  void _statusItemDidClick();
  bool applicationShouldHandleReopen(bool hasVisibleWindows);
  void applicationDidBecomeActive();
  void applicationWillResignActive();
  // The desktop has no such event: never called.
  void applicationWillHide();
  void applicationWillTerminate();
  bool applicationShouldTerminateAfterLastWindowClosed() const;
  // Quit from the status item's menu or Ctrl+Q in any window of the app:
  // the app ends as when the quit rule says so.
  void terminate();

  // Nothing on this desktop delivers activities from other devices; these
  // answer those handed in directly.
  bool continueUserActivity(const UserActivity& activity);
  void didUpdateUserActivity(const UserActivity& activity);
  void didFailToContinueUserActivity(const QString& activityType, const QString& error);

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void applicationStateDidChange(Qt::ApplicationState state);
  void quitIfNoWindowIsVisible();
  void bringDefaultWindowToFront() const;
  void updateStatusItemToolTip(quint64 unreadCount);

  std::unique_ptr<QSystemTrayIcon> statusItem_;
  std::unique_ptr<QMenu> statusItemMenu_;
  QuitFunction quit_;
  DefaultWindowLookup defaultWindow_;
  Qt::ApplicationState applicationState_;
};

#endif  // BRIXO_APP_SHELL_APP_DELEGATE_H_
