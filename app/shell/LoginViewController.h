#ifndef BRIXO_APP_SHELL_LOGIN_VIEW_CONTROLLER_H_
#define BRIXO_APP_SHELL_LOGIN_VIEW_CONTROLLER_H_

#include <QString>
#include <memory>

#include "app/kit/ViewController/ViewController.h"

namespace Ui {
class LoginViewController;
}
class BXCTeam;

// Signs the user in to the team the subdomain screen found, offering the
// credentials saved for it.
class LoginViewController : public ViewController {
  Q_OBJECT

 public:
  const QString kLoginToSessionSegueID = QStringLiteral("login2main");
  const QString kLoginToInitPasswordSegueID = QStringLiteral("login2initPassword");

  LoginViewController();
  ~LoginViewController() override;

  void viewDidLoad() override;
  void viewWillAppear() override;
  void prepareForSegue(const StoryboardSegue& segue, QObject* sender) override;

  void _loginButtonDidClick();
  void _forgotPasswordButtonDidClick();

  // Set before the view loads: the pre-fill reads it.
  std::shared_ptr<BXCTeam> team;

 protected:
  void setupUi(QWidget* root) override;

 private:
  void _textFieldTextDidChange();
  void _setLoginButtonState(bool enabled);
  void _saveSubdomain(const QString& subdomain, const QString& username, const QString& password);
  void showSigningIn(bool signingIn);

  std::unique_ptr<Ui::LoginViewController> ui_;
};

#endif  // BRIXO_APP_SHELL_LOGIN_VIEW_CONTROLLER_H_
