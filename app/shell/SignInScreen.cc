/*
 * Holds the steps the sign-in screens share: window setup on appearing, alerts for failures and
 * damaged files, and storing the account afterwards. The functions keep no state of their own and
 * work on the screen or values passed in.
 */
#include "app/shell/SignInScreen.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "app/kit/AlertPresenter.h"
#include "app/kit/BXKAlert.h"
#include "app/kit/BXKKeychain.h"
#include "app/kit/ViewController/ViewController.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/kit/WindowManager.h"
#include "app/shell/MainWindowController.h"
#include "cocoa/BXCAccountManager.h"
#include "cocoa/BXCLocalFiles.h"
#include "cocoa/BXCTeam.h"

void prepareSignInWindow(ViewController& screen) {
  const std::shared_ptr<WindowController> window = screen.windowController();
  if (!window || !window->window()) return;
  QWidget* const widget = window->window();
  styleMainWindow(widget);
  // Takes the larger of hint and current size in each dimension: a hint of 400 by 300 in a window
  // of 380 by 320 fixes it at 400 by 320.
  widget->setFixedSize(widget->sizeHint().expandedTo(widget->size()));
  WindowManager::sharedManager().setDefaultWindow(window);
}

void closeOwnWindow(ViewController& screen) {
  if (const std::shared_ptr<WindowController> window = screen.windowController()) window->close();
}

void alertSignInFailure(BXCAuthError error, const BXCError& reason) {
  switch (error) {
    case BXCAuthErrorPasswordNotInitialized:
      return;
    case BXCAuthErrorTeamNotExist:
      return AlertPresenter::present(qtTrId("S_CHECK_TEAM_ERROR_404"));
    case BXCAuthErrorWrongPassword:
      return AlertPresenter::present(qtTrId("S_USERNAME_PASSWORD_8000"));
    default:
      // Errors without a text of their own show the reason that came with them.
      return BXKAlert::alertError(reason);
  }
}

void alertSetAsideLocalFiles() {
  QStringList notices;
  for (const std::string& notice : BXCLocalFiles::takeSetAsideNotices()) {
    notices << QString::fromStdString(notice);
  }
  if (notices.isEmpty()) return;
  // The notices are joined first, so several damaged files give one alert. The text is captured by
  // value because the list is gone when the timer fires.
  QTimer::singleShot(
      0, [text = notices.join(QStringLiteral("\n\n"))] { AlertPresenter::present(text); });
}

void saveSignedInAccount(const BXCTeam* team, const QString& subdomain, const QString& username,
                         const QString& password) {
  BXKKeychain::sharedKeychain().saveLoginInfoInBackground(subdomain, username, password);
  // Without a team the credentials are still saved, but no account is registered.
  if (team) BXCAccountManager::sharedManager()->registerWithTeam(*team, username.toStdString());
}
