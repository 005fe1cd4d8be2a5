#ifndef BRIXO_APP_SHELL_SUBDOMAIN_VIEW_CONTROLLER_H_
#define BRIXO_APP_SHELL_SUBDOMAIN_VIEW_CONTROLLER_H_

#include <memory>

#include "app/kit/ViewController/ViewController.h"

namespace Ui {
class SubdomainViewController;
}

// The first screen of the program: the team subdomain.
class SubdomainViewController : public ViewController {
  Q_OBJECT

 public:
  SubdomainViewController();
  ~SubdomainViewController() override;

 protected:
  void setupUi(QWidget* root) override;

 private:
  std::unique_ptr<Ui::SubdomainViewController> ui_;
};

#endif  // BRIXO_APP_SHELL_SUBDOMAIN_VIEW_CONTROLLER_H_
