/*
 * Asks for a team subdomain, looks it up through the shared auth object and moves on to the login
 * screen. Loading the view creates that object, so it exists before a click needs it. Replies put
 * their results into members and then perform a segue; prepareForSegue copies those members into
 * the next screen. Replies hold the screen through a QPointer, since it may be gone when they
 * arrive.
 */
#include "app/shell/SubdomainViewController.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <utility>

#include "app/kit/Additions/ButtonAddition.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/AlertPresenter.h"
#include "app/kit/AppLog.h"
#include "app/kit/BXKUtils.h"
#include "app/kit/Constants.h"
#include "app/kit/ExternalUrl.h"
#include "app/kit/ViewController/StoryboardSegue.h"
#include "app/kit/Views/BXKSpinner.h"
#include "app/shell/BundleVersion.h"
#include "app/shell/CheckVersionViewController.h"
#include "app/shell/LoginViewController.h"
#include "app/shell/SignInScreen.h"
#include "cocoa/Authorization/BXCAuth.h"
#include "cocoa/BXCAccountManager.h"
#include "cocoa/BXCSQLMigrate.h"
#include "cocoa/BXCTeam.h"
#include "ui_SubdomainViewController.h"

namespace {

constexpr int kSpinnerSize = 20;
constexpr int kSpinnerInset = 5;

}  // namespace

SubdomainViewController::SubdomainViewController()
    : ui_(std::make_unique<Ui::SubdomainViewController>()) {}

SubdomainViewController::~SubdomainViewController() = default;

void SubdomainViewController::setupUi(QWidget* root) {
  ui_->setupUi(root);
  bxk::showTitlesLiterally(*root);
  ui_->_continueButton->setDefault(true);
  // The button and Return in the field share one handler, whose spinner check absorbs a second
  // trigger while a lookup is running.
  connect(ui_->_continueButton, &QPushButton::clicked, this,
          &SubdomainViewController::_continueButtonDidClick);
  connect(ui_->_subdomainTextField, &QLineEdit::returnPressed, this,
          &SubdomainViewController::_continueButtonDidClick);
  connect(ui_->_newTeamButton, &QPushButton::clicked, this,
          &SubdomainViewController::_createNewTeamButtonDidClick);
  connect(ui_->_forgetButton, &QPushButton::clicked, this,
          &SubdomainViewController::_forgetDomainButtonDidClick);
}

void SubdomainViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  // A machine without a readable serial number signs in with an empty device ID.
  const QString deviceID = BXKUtils::serialNumber().value_or(QString());
  qCInfo(appLog, "device ID is %s", qPrintable(deviceID));
  const std::shared_ptr<BXCAuth> auth = BXCAuth::createWithClientVersion(
      clientVersion().toStdString(), deviceID.toStdString(), appChannelName().toStdString());
  // Has to come before the version request below and before any lookup, as both go through
  // sharedAuth().
  BXCAuth::setSharedAuth(auth);
  const QPointer<SubdomainViewController> screen(this);
  // A failed version check is dropped silently, so it does not get in the way of signing in.
  BXCAuth::sharedAuth()->getClientVersion(
      [screen](const BXCClientVersion& version) {
        if (screen) screen->clientVersionDidArrive(version);
      },
      [](const BXCError&) {});
}

// Does nothing unless this build is older than the reported version code. The three fields must be
// filled before the segue is performed, because prepareForSegue reads them.
void SubdomainViewController::clientVersionDidArrive(const BXCClientVersion& version) {
  if (!BundleVersion::isOlderThan(version.versionCode)) return;
  _versionName = QString::fromStdString(version.versionName);
  _versionDesc = QString::fromStdString(version.desc);
  _newVersionPath = QString::fromStdString(version.path);
  performSegue(kSubdomainToCheckVersionSegueID);
}

void SubdomainViewController::viewWillAppear() {
  ViewController::viewWillAppear();
  prepareSignInWindow(*this);
  qCInfo(appLog, "App document path: %s",
         qPrintable(QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation)
                        .join(QDir::listSeparator())));
  migrateCacheIfExpired();
  ui_->_subdomainTextField->setFocus();
  const std::shared_ptr<BXCAccountManager> accounts = BXCAccountManager::sharedManager();
  // Runs at each appearance, so the last team's subdomain replaces whatever was typed before.
  ui_->_subdomainTextField->setText(
      QString::fromStdString(accounts->subdomainForTeamID(accounts->lastTeamID())));
  // Comes last so that notices left by the steps above are included.
  alertSetAsideLocalFiles();
}

// The migration deletes the whole data folder, the accounts registry with it,
// so it runs before anything opens the registry.
void SubdomainViewController::migrateCacheIfExpired() {
  // Both expired cases fall through to the same migrate() call; only an up-to-date database
  // returns early.
  if (BXCSQLMigrate::isV1()) {
    qCInfo(appLog, "Database is expired (v1), migrating...");
  } else if (BXCSQLMigrate::sharedInstance()->isExpired()) {
    qCInfo(appLog, "Database is expired, migrating...");
  } else {
    qCInfo(appLog, "Database is up to date");
    return;
  }
  BXCSQLMigrate::sharedInstance()->migrate();
  qCInfo(appLog, "Database migrated");
}

void SubdomainViewController::_continueButtonDidClick() {
  const QString subdomain = bxk::trimmed(ui_->_subdomainTextField->text());
  // Blank input is ignored, and so is a click while an earlier lookup still spins.
  if (subdomain.isEmpty() || (spinner_ && spinner_->isAnimating())) return;
  // Created on the first lookup and reused afterwards; the container owns it as its parent.
  if (!spinner_) spinner_ = new BXKSpinner(ui_->_inputContainerView);
  const QPoint origin = ui_->_continueButton->geometry().topLeft();
  // Puts the spinner just inside the button's top left corner: a button at (200, 8) gives a
  // spinner at (205, 13), 20 by 20.
  spinner_->setGeometry(origin.x() + kSpinnerInset, origin.y() + kSpinnerInset, kSpinnerSize,
                        kSpinnerSize);
  // Called after the spinner exists, since showLookingUp cannot animate one that has not been
  // made.
  showLookingUp(true);
  const QPointer<SubdomainViewController> screen(this);
  BXCAuth::sharedAuth()->getTeamBySubdomain(
      subdomain.toStdString(),
      [screen](std::shared_ptr<BXCTeam> team) {
        if (!screen) return;
        // Stored before the segue, which hands _team to the login screen.
        screen->_team = std::move(team);
        screen->performSegue(screen->kSubdomainToLoginSegueID);
        // The segue closes this window, which may take the screen with it, so the pointer is
        // tested again before the button is brought back.
        if (screen) screen->showLookingUp(false);
      },
      [screen](BXCAuthError error, const BXCError& reason) {
        if (!screen) return;
        alertSignInFailure(error, reason);
        // Brings the button back even for the error that raises no alert. The second test covers a
        // screen that went away while the alert was presented.
        if (screen) screen->showLookingUp(false);
      });
}

// Swaps the continue button for the spinner and back. The button is handled first, so it is
// restored even when there is no spinner.
void SubdomainViewController::showLookingUp(bool lookingUp) {
  ui_->_continueButton->setHidden(lookingUp);
  if (!spinner_) return;
  spinner_->setVisible(lookingUp);
  if (lookingUp) {
    spinner_->startAnimation();
  } else {
    spinner_->stopAnimation();
  }
}

void SubdomainViewController::_createNewTeamButtonDidClick() { openExternalUrl(signupURL()); }

void SubdomainViewController::_forgetDomainButtonDidClick() { openExternalUrl(findTeamURL()); }

void SubdomainViewController::prepareForSegue(const StoryboardSegue& segue, QObject*) {
  if (segue.identifier == kSubdomainToLoginSegueID) {
    if (auto* login = qobject_cast<LoginViewController*>(segue.destination)) login->team = _team;
    // Closes only after the team has been handed over. The version prompt below leaves this window
    // open, so the user can still sign in.
    closeOwnWindow(*this);
  } else if (segue.identifier == kSubdomainToCheckVersionSegueID) {
    if (auto* prompt = qobject_cast<CheckVersionViewController*>(segue.destination)) {
      prompt->versionName = _versionName;
      prompt->versionDesc = _versionDesc;
      prompt->newVersionPath = _newVersionPath;
    }
  }
}
