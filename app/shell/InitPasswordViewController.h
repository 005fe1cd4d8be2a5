#ifndef BRIXO_APP_SHELL_INIT_PASSWORD_VIEW_CONTROLLER_H_
#define BRIXO_APP_SHELL_INIT_PASSWORD_VIEW_CONTROLLER_H_

#include <QString>
#include <memory>

#include "app/kit/ViewController/ViewController.h"

namespace Ui {
class InitPasswordViewController;
}
class BXCTeam;

// Sets the first password of an account that has none, then signs in with it.
class InitPasswordViewController : public ViewController {
  Q_OBJECT

 public:
  const QString kInitPasswordToSessionSegueID = QStringLiteral("initPassword2main");

  InitPasswordViewController();
  ~InitPasswordViewController() override;

  void viewWillAppear() override;
  void prepareForSegue(const StoryboardSegue& segue, QObject* sender) override;

  void _loginButtonDidClick();

  // Handed over by the login screen.
  QString teamSubdomain;
  QString username;
  std::shared_ptr<BXCTeam> team;

 protected:
  void setupUi(QWidget* root) override;
  // Return released in either field submits.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void signIn(const QString& password);
  void _saveSubdomain(const QString& subdomain, const QString& username, const QString& password);
  void showSigningIn(bool signingIn);

  std::unique_ptr<Ui::InitPasswordViewController> ui_;
};

#endif  // BRIXO_APP_SHELL_INIT_PASSWORD_VIEW_CONTROLLER_H_
