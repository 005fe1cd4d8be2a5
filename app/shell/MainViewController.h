#ifndef BRIXO_APP_SHELL_MAIN_VIEW_CONTROLLER_H_
#define BRIXO_APP_SHELL_MAIN_VIEW_CONTROLLER_H_

#include "app/kit/ViewController/ViewController.h"
#include "app/shell/UserActivity.h"

// The content of the main window. While it is the default window's content,
// closing the window does not end the app.
class MainViewController : public ViewController {
  Q_OBJECT

 public:
  MainViewController();
  ~MainViewController() override;

  // Styles the window and records it as the default window.
  void viewDidAppear() override;

  // Reopens the conversation an activity names; an activity lacking keys is ignored.
  virtual void restoreUserActivityState(const UserActivity& activity);
};

#endif  // BRIXO_APP_SHELL_MAIN_VIEW_CONTROLLER_H_
