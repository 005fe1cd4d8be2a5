/*
 * Signs in by sending keys to whichever widget has the keyboard, so each step first waits for the
 * right field to take focus. Control goes from the team window by segue to the login window and by
 * another to the main window, with the texts to type read from Credentials(). A step that does not
 * come records a test failure and returns null, and no later keys are sent.
 */
#include "tests/app/support/keyboard_sign_in_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "app/chat/ChatViewController.h"
#include "app/kit/WindowManager.h"
#include "app/sessions/SessionItem.h"
#include "app/sessions/SessionViewController.h"
#include "app/shell/LoginViewController.h"
#include "app/shell/MainViewController.h"
#include "app/shell/SubdomainViewController.h"
#include "tests/app/support/x_input.h"

namespace brixo::test {

// Asks for the focus widget anew on each call, so FocusReaches() can poll it while focus moves
// between windows.
QString FocusName() {
  const QWidget* const focus = QApplication::focusWidget();
  return focus ? focus->objectName() : QString();
}

bool FocusReaches(const QString& name) {
  return WaitFor([&] { return FocusName() == name; });
}

MainViewController* KeyboardSignInTest::SignInFromTheKeyboard(
    const std::function<void()>& atEachField) {
  const Json credentials = Credentials();
  const auto printed = [&credentials](const char* key) {
    return QString::fromStdString(json::Text(credentials, key));
  };
  SubdomainViewController& first = ShowFirstWindow();
  // The keys go where the X server has its focus: the window must have it.
  first.view()->window()->activateWindow();
  if (!QTest::qWaitForWindowActive(first.view()->window()) ||
      !FocusReaches(QStringLiteral("_subdomainTextField"))) {
    ADD_FAILURE() << "the team field did not take the keyboard";
    return nullptr;
  }
  // Called after the focus check and before the first key, so the callback sees the field as the
  // user finds it.
  atEachField();
  // An earlier sign-in leaves its team and user in the fields: typed over.
  Keys({"ctrl+a"});
  Type(printed("team"));
  Keys({"Return"});
  auto* const login = WaitForSegue<LoginViewController>(QStringLiteral("subdomain2login"));
  if (!login || !QTest::qWaitForWindowActive(login->view()->window()) ||
      !FocusReaches(QStringLiteral("usernameTextField"))) {
    ADD_FAILURE() << "no login screen with the keyboard in its user field";
    return nullptr;
  }
  atEachField();
  Keys({"ctrl+a"});
  Type(printed("username"));
  Keys({"Tab"});
  if (!FocusReaches(QStringLiteral("passwordTextField"))) {
    ADD_FAILURE() << "Tab did not reach the password";
    return nullptr;
  }
  atEachField();
  Type(printed("password"));
  Keys({"Return"});
  main_ = WaitForSegue<MainViewController>(QStringLiteral("login2main"), kAppWait * 4);
  // Settled takes all of these at once: this window is the default one, c2 has a row (a negative
  // row means not listed), the listing has landed and the chat window is active. A null main_
  // skips the wait.
  const bool settled =
      main_ && WaitFor([this] {
        return WindowManager::sharedManager().defaultWindow() == main_->windowController() &&
               List().sessionItem().rowForChannelID(QStringLiteral("c2")) >= 0 &&
               SignInListingLanded() && Chat().view()->window()->isActiveWindow();
      });
  if (!settled) ADD_FAILURE() << "the main window did not come and settle";
  return settled ? main_ : nullptr;
}

}  // namespace brixo::test
