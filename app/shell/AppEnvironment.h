#ifndef BRIXO_APP_SHELL_APP_ENVIRONMENT_H_
#define BRIXO_APP_SHELL_APP_ENVIRONMENT_H_

#include <memory>

class CursorBlinkTimeout;
class FocusSpokenFirst;
class PopupPlacement;
class ReturnPressesButtons;
class TextFieldMenus;
class QTranslator;

// What the program, the gallery and the app tests set up once the
// QApplication exists: the framework's main queue on the GUI thread, the
// texts by key for the app and the framework, a text cursor that stops
// blinking while the app is at rest, Return that presses buttons, menus
// kept inside their windows and text fields' menus drawn inside them.
// Undone in reverse, after the app's background work has ended and windows
// first, before the QApplication goes.
class AppEnvironment {
 public:
  AppEnvironment();
  ~AppEnvironment();
  AppEnvironment(const AppEnvironment&) = delete;
  AppEnvironment& operator=(const AppEnvironment&) = delete;

 private:
  std::unique_ptr<QTranslator> translator_;
  std::unique_ptr<CursorBlinkTimeout> cursorBlink_;
  std::unique_ptr<ReturnPressesButtons> returnPresses_;
  std::unique_ptr<FocusSpokenFirst> focusSpokenFirst_;
  std::unique_ptr<PopupPlacement> popupPlacement_;
  std::unique_ptr<TextFieldMenus> textFieldMenus_;
};

#endif  // BRIXO_APP_SHELL_APP_ENVIRONMENT_H_
