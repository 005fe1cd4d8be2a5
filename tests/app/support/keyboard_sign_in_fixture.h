#ifndef BRIXO_TESTS_APP_SUPPORT_KEYBOARD_SIGN_IN_FIXTURE_H_
#define BRIXO_TESTS_APP_SUPPORT_KEYBOARD_SIGN_IN_FIXTURE_H_

#include <QString>
#include <functional>

#include "tests/app/support/demo_walk_fixture.h"

class MainViewController;

namespace brixo::test {

// The object name of the widget with the keyboard; empty without one.
QString FocusName();
// Waits until the widget named `name` has the keyboard.
bool FocusReaches(const QString& name);

// The way in with the keyboard alone, as real key presses through the X
// server: the team, Return; the user, Tab, the password, Return.
class KeyboardSignInTest : public DemoWalkTest {
 protected:
  // The main window once it is active and lists #random; null (with the
  // failure said) when a step does not come. `atEachField` runs as each
  // field takes the keyboard, before the keys for it, as a user who
  // listens for where the keyboard is.
  MainViewController* SignInFromTheKeyboard(const std::function<void()>& atEachField = [] {});
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_KEYBOARD_SIGN_IN_FIXTURE_H_
