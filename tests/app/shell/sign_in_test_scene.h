#ifndef BRIXO_TESTS_APP_SHELL_SIGN_IN_TEST_SCENE_H_
#define BRIXO_TESTS_APP_SHELL_SIGN_IN_TEST_SCENE_H_

#include "app/kit/ViewController/ViewController.h"

// As the sign-in screens do: closes its own window while preparing a segue,
// before the next window opens.
class SignInTestScene : public ViewController {
  Q_OBJECT

 public:
  void prepareForSegue(const StoryboardSegue& segue, QObject* sender) override;
};

#endif  // BRIXO_TESTS_APP_SHELL_SIGN_IN_TEST_SCENE_H_
