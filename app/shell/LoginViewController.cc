/*
 * Collects a name and password for one team and signs in through BXCAuth. When the view loads,
 * saved credentials are requested in the background and fill the fields if these are still empty.
 * Each edit recomputes whether the button is enabled, while the button and Return share one submit
 * path. The outcome picks the segue: to the main window, or to the screen that sets a first
 * password. prepareForSegue hands over the data that screen needs and closes this window.
 */
#include "app/shell/LoginViewController.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "app/kit/Additions/ButtonAddition.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/AlertPresenter.h"
#include "app/kit/BXKKeychain.h"
#include "app/kit/BXKUtils.h"
#include "app/kit/ExternalUrl.h"
#include "app/kit/ViewController/StoryboardSegue.h"
#include "app/shell/InitPasswordViewController.h"
#include "app/shell/SignInScreen.h"
#include "cocoa/Authorization/BXCAuth.h"
#include "cocoa/BXCTeam.h"
#include "ui_LoginViewController.h"

LoginViewController::LoginViewController() : ui_(std::make_unique<Ui::LoginViewController>()) {}

LoginViewController::~LoginViewController() = default;

void LoginViewController::setupUi(QWidget* root) {
  ui_->setupUi(root);
  bxk::showTitlesLiterally(*root);
  ui_->_loginButton->setDefault(true);
  connect(ui_->_loginButton, &QPushButton::clicked, this,
          &LoginViewController::_loginButtonDidClick);
  connect(ui_->_forgetPasswordButton, &QPushButton::clicked, this,
          &LoginViewController::_forgotPasswordButtonDidClick);
  for (QLineEdit* field : {ui_->usernameTextField, ui_->passwordTextField}) {
    connect(field, &QLineEdit::textChanged, this, &LoginViewController::_textFieldTextDidChange);
    // Return calls the handler directly, even while the button is disabled, so the handler repeats
    // the check for empty fields.
    connect(field, &QLineEdit::returnPressed, this, &LoginViewController::_loginButtonDidClick);
  }
}

void LoginViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  if (!team) return;
  const QString subdomain = QString::fromStdString(team->subdomain());
  // What the user typed meanwhile stays.
  BXKKeychain::sharedKeychain().fetchLastLoginInBackground(
      subdomain, this,
      [this](const std::optional<QString>& username, const std::optional<QString>& password) {
        // Text in either field blocks both values, so a saved password is not paired with a name
        // typed by hand. A saved name without a password still fills the name.
        if (!username || !ui_->usernameTextField->text().isEmpty() ||
            !ui_->passwordTextField->text().isEmpty()) {
          return;
        }
        ui_->usernameTextField->setText(*username);
        if (password) ui_->passwordTextField->setText(*password);
      });
}

void LoginViewController::viewWillAppear() {
  ViewController::viewWillAppear();
  prepareSignInWindow(*this);
  ui_->_loggingInLabel->hide();
  ui_->usernameTextField->setFocus();
  if (team) {
    ui_->_teamPreviewLabel->setText(qtTrId("S_LOGIN_TO") + bxk::shownName(team->name()));
  }
  // textChanged does not fire for fields nobody has touched, so the button's first state is
  // computed here.
  _textFieldTextDidChange();
}

void LoginViewController::_textFieldTextDidChange() {
  // Looks at the untrimmed text: a single space in each field enables the button, but the click
  // handler trims both to nothing and returns.
  _setLoginButtonState(!ui_->usernameTextField->text().isEmpty() &&
                       !ui_->passwordTextField->text().isEmpty());
}

// The colours follow the enabled flag through the stylesheet.
void LoginViewController::_setLoginButtonState(bool enabled) {
  ui_->_loginButton->setEnabled(enabled);
}

void LoginViewController::_loginButtonDidClick() {
  const QString username = bxk::trimmed(ui_->usernameTextField->text());
  const QString password = bxk::trimmed(ui_->passwordTextField->text());
  if (username.isEmpty() || password.isEmpty() || ui_->_loginButton->isHidden()) return;
  showSigningIn(true);
  if (!team) return;
  // The screen may be destroyed before the answer arrives, so the callbacks go through a QPointer
  // and not through this.
  const QPointer<LoginViewController> screen(this);
  // Keeps the team object alive until the answer, and the subdomain passed on is that of the team
  // the request was made for.
  const std::shared_ptr<BXCTeam> signingInTeam = team;
  BXCAuth::sharedAuth()->signInWithUsername(
      username.toStdString(), password.toStdString(), *team, std::nullopt,
      [screen, signingInTeam, username](auto&&...) {
        if (!screen) return;
        screen->showSigningIn(false);
        screen->_saveSubdomain(QString::fromStdString(signingInTeam->subdomain()), username,
                               screen->ui_->passwordTextField->text());
        screen->performSegue(screen->kLoginToSessionSegueID);
      },
      [screen](BXCAuthError error, const BXCError& reason) {
        if (!screen) return;
        // The account has no password yet, so the user moves on to the screen that sets one.
        if (error == BXCAuthErrorPasswordNotInitialized) {
          screen->performSegue(screen->kLoginToInitPasswordSegueID);
        }
        alertSignInFailure(error, reason);
        // The segue or the alert may have ended the screen, hence the second check.
        if (screen) screen->showSigningIn(false);
      });
}

void LoginViewController::showSigningIn(bool signingIn) {
  ui_->_loginButton->setHidden(signingIn);
  ui_->_loggingInLabel->setVisible(signingIn);
}

void LoginViewController::_forgotPasswordButtonDidClick() {
  if (!team) return;
  // Nothing opens when no address can be formed for the subdomain.
  if (const auto url =
          BXKUtils::forgotPasswordURLFromSubdomain(QString::fromStdString(team->subdomain()))) {
    openExternalUrl(*url);
  }
}

void LoginViewController::_saveSubdomain(const QString& subdomain, const QString& username,
                                         const QString& password) {
  saveSignedInAccount(team.get(), subdomain, username, password);
}

void LoginViewController::prepareForSegue(const StoryboardSegue& segue, QObject*) {
  if (segue.identifier == kLoginToInitPasswordSegueID) {
    // The handover comes before closeOwnWindow, while the fields can still be read. The name is
    // trimmed just as it was for the sign-in request, and both screens share one team object.
    if (auto* next = qobject_cast<InitPasswordViewController*>(segue.destination)) {
      if (team) next->teamSubdomain = QString::fromStdString(team->subdomain());
      next->username = bxk::trimmed(ui_->usernameTextField->text());
      next->team = team;
    }
  } else if (segue.identifier != kLoginToSessionSegueID) {
    // Any other segue leaves this window open.
    return;
  }
  closeOwnWindow(*this);
}
