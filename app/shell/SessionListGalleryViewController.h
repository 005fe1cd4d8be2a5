#ifndef BRIXO_APP_SHELL_SESSION_LIST_GALLERY_VIEW_CONTROLLER_H_
#define BRIXO_APP_SHELL_SESSION_LIST_GALLERY_VIEW_CONTROLLER_H_

#include <memory>

#include "app/kit/ViewController/ViewController.h"

class GalleryDemoSession;
class SessionViewController;

// A gallery page of the conversation list over a small demo team, with the
// connection banner shown.
class SessionListGalleryViewController : public ViewController {
  Q_OBJECT

 public:
  SessionListGalleryViewController();
  ~SessionListGalleryViewController() override;

  void viewDidLoad() override;

 protected:
  void setupUi(QWidget* root) override;

 private:
  // Made first and gone last: the list reads it throughout.
  std::unique_ptr<GalleryDemoSession> session_;
  std::unique_ptr<SessionViewController> list_;
};

#endif  // BRIXO_APP_SHELL_SESSION_LIST_GALLERY_VIEW_CONTROLLER_H_
