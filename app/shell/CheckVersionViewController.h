#ifndef BRIXO_APP_SHELL_CHECK_VERSION_VIEW_CONTROLLER_H_
#define BRIXO_APP_SHELL_CHECK_VERSION_VIEW_CONTROLLER_H_

#include <QString>
#include <memory>

#include "app/kit/ViewController/ViewController.h"

namespace Ui {
class CheckVersionViewController;
}

// Tells the user that a newer client exists and offers its download.
class CheckVersionViewController : public ViewController {
  Q_OBJECT

 public:
  CheckVersionViewController();
  ~CheckVersionViewController() override;

  void viewWillAppear() override;

  // Opens the download address in the browser; the prompt stays open.
  void _downloadButtonClick();
  void _cancelButtonClick();

  QString versionName;
  QString versionDesc;
  QString newVersionPath;

 protected:
  void setupUi(QWidget* root) override;

 private:
  std::unique_ptr<Ui::CheckVersionViewController> ui_;
};

#endif  // BRIXO_APP_SHELL_CHECK_VERSION_VIEW_CONTROLLER_H_
