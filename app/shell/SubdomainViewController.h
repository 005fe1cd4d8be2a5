#ifndef BRIXO_APP_SHELL_SUBDOMAIN_VIEW_CONTROLLER_H_
#define BRIXO_APP_SHELL_SUBDOMAIN_VIEW_CONTROLLER_H_

#include <QPointer>
#include <QString>
#include <memory>

#include "app/kit/ViewController/ViewController.h"

namespace Ui {
class SubdomainViewController;
}
class BXCTeam;
class BXKSpinner;
struct BXCClientVersion;

// The first screen of the program: the team subdomain. It sets up the
// sign-in front, offers a newer client, and hands a team it found to the
// login screen.
class SubdomainViewController : public ViewController {
  Q_OBJECT

 public:
  const QString kSubdomainToLoginSegueID = QStringLiteral("subdomain2login");
  const QString kSubdomainToCheckVersionSegueID = QStringLiteral("subdomain2checkversion");

  SubdomainViewController();
  ~SubdomainViewController() override;

  void viewDidLoad() override;
  void viewWillAppear() override;
  void prepareForSegue(const StoryboardSegue& segue, QObject* sender) override;

  void _continueButtonDidClick();
  void _createNewTeamButtonDidClick();
  void _forgetDomainButtonDidClick();

 protected:
  void setupUi(QWidget* root) override;

 private:
  void clientVersionDidArrive(const BXCClientVersion& version);
  static void migrateCacheIfExpired();
  void showLookingUp(bool lookingUp);

  std::unique_ptr<Ui::SubdomainViewController> ui_;
  QPointer<BXKSpinner> spinner_;
  std::shared_ptr<BXCTeam> _team;
  QString _versionName;
  QString _versionDesc;
  QString _newVersionPath;
};

#endif  // BRIXO_APP_SHELL_SUBDOMAIN_VIEW_CONTROLLER_H_
