/*
 * Runs two server calls in a row: one sets the typed password, the next signs in with it. The
 * login button and Return both lead to _loginButtonDidClick, which checks the fields and starts
 * the first call; its success callback starts signIn. A hidden login button marks a running
 * request. Success saves the account and performs the segue to the main window, which also closes
 * this one; a failure shows an alert and brings the button back.
 */
#include "app/shell/InitPasswordViewController.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "app/kit/Additions/ButtonAddition.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/AlertPresenter.h"
#include "app/kit/BXKAlert.h"
#include "app/kit/ViewController/StoryboardSegue.h"
#include "app/shell/SignInScreen.h"
#include "cocoa/Authorization/BXCAuth.h"
#include "cocoa/BXCTeam.h"
#include "ui_InitPasswordViewController.h"

InitPasswordViewController::InitPasswordViewController()
    : ui_(std::make_unique<Ui::InitPasswordViewController>()) {}

InitPasswordViewController::~InitPasswordViewController() = default;

void InitPasswordViewController::setupUi(QWidget* root) {
  ui_->setupUi(root);
  bxk::showTitlesLiterally(*root);
  connect(ui_->_loginButton, &QPushButton::clicked, this,
          &InitPasswordViewController::_loginButtonDidClick);
  ui_->passwordTextField->installEventFilter(this);
  ui_->confirmPasswordTextField->installEventFilter(this);
}

bool InitPasswordViewController::eventFilter(QObject* watched, QEvent* event) {
  const bool inField =
      watched == ui_->passwordTextField || watched == ui_->confirmPasswordTextField;
  // Acts on the release of the key, and returning true keeps that event from the field.
  if (inField && event->type() == QEvent::KeyRelease &&
      static_cast<QKeyEvent*>(event)->text() == QLatin1String("\r")) {
    _loginButtonDidClick();
    return true;
  }
  return ViewController::eventFilter(watched, event);
}

void InitPasswordViewController::viewWillAppear() {
  ViewController::viewWillAppear();
  prepareSignInWindow(*this);
  ui_->_loggingInLabel->hide();
  ui_->passwordTextField->setFocus();
}

// Trimmed like the login screen trims, or the password could never be typed
// there again.
void InitPasswordViewController::_loginButtonDidClick() {
  // The button is hidden while a request runs, so Return cannot start a second one.
  if (ui_->_loginButton->isHidden()) return;
  const QString password = bxk::trimmed(ui_->passwordTextField->text());
  const QString confirmation = bxk::trimmed(ui_->confirmPasswordTextField->text());
  if (password.isEmpty()) return;
  // An accented letter may arrive as one code point or as a letter plus a combining mark; both
  // forms compare equal here. What gets sent is the first field's trimmed text, not the normalized
  // form.
  if (password.normalized(QString::NormalizationForm_C) !=
      confirmation.normalized(QString::NormalizationForm_C)) {
    AlertPresenter::present(qtTrId("S_CONFIRM_PASSWORD_NOT_MATCH"));
    return;
  }
  if (!team) return;
  showSigningIn(true);
  // The answer may come after the screen is destroyed; the QPointer then reads null and the
  // callbacks do nothing.
  const QPointer<InitPasswordViewController> screen(this);
  BXCAuth::sharedAuth()->initializePassword(
      password.toStdString(),
      [screen, password] {
        if (screen) screen->signIn(password);
      },
      [screen](const BXCError& error) {
        if (!screen) return;
        BXKAlert::alertError(error);
        // Checked again, since the screen may have gone by the time the alert call returns.
        if (screen) screen->showSigningIn(false);
      });
}

void InitPasswordViewController::signIn(const QString& password) {
  const QPointer<InitPasswordViewController> screen(this);
  // Dereferences team without a check of its own and relies on the one in _loginButtonDidClick.
  // The button is still hidden from the first call, so both callbacks have to show it again.
  BXCAuth::sharedAuth()->signInWithUsername(
      username.toStdString(), password.toStdString(), *team, std::nullopt,
      [screen, password](auto&&...) {
        if (!screen) return;
        screen->showSigningIn(false);
        screen->_saveSubdomain(screen->teamSubdomain, screen->username, password);
        screen->performSegue(screen->kInitPasswordToSessionSegueID);
      },
      [screen](BXCAuthError error, const BXCError& reason) {
        if (!screen) return;
        alertSignInFailure(error, reason);
        if (screen) screen->showSigningIn(false);
      });
}

void InitPasswordViewController::showSigningIn(bool signingIn) {
  ui_->_loginButton->setHidden(signingIn);
  ui_->_loggingInLabel->setVisible(signingIn);
}

void InitPasswordViewController::_saveSubdomain(const QString& subdomain, const QString& username,
                                                const QString& password) {
  saveSignedInAccount(team.get(), subdomain, username, password);
}

void InitPasswordViewController::prepareForSegue(const StoryboardSegue& segue, QObject*) {
  if (segue.identifier == kInitPasswordToSessionSegueID) closeOwnWindow(*this);
}
