#ifndef BRIXO_APP_CHAT_CHAT_SIDE_PANEL_H_
#define BRIXO_APP_CHAT_CHAT_SIDE_PANEL_H_

#include <QPointer>
#include <functional>
#include <memory>

class BXKNavigationController;
class CoveredControls;
class QObject;
class QWidget;
class ViewController;

// The side panel over the right edge of a view, at its full height: one
// stack of screens at a time, closed by Escape from anywhere in its window. The controls
// it hides are out of the keyboard's reach while it is open.
class ChatSidePanel {
 public:
  // The panels' stacks belong to `owner`; `escaped` runs when Escape closed
  // one and the control that opened it can no longer take the keyboard.
  ChatSidePanel(QObject& owner, std::function<void()> escaped);

  // Shows `screen`, `width` wide, over `host` in place of the panel there.
  // A panel opened from the keyboard (`takeFocus`) takes it.
  void open(QWidget& host, std::unique_ptr<ViewController> screen, int width, bool takeFocus);
  void close();
  // Keeps the panel to the right edge of `host` after it changed size.
  void place(QWidget& host);
  BXKNavigationController* navigationController() const;

 private:
  void followKeyboard(QWidget& panel, bool takeFocus);

  QObject& owner_;
  const std::function<void()> escaped_;
  QPointer<BXKNavigationController> navigation_;
  QPointer<CoveredControls> covered_;
  int width_ = 0;
};

#endif  // BRIXO_APP_CHAT_CHAT_SIDE_PANEL_H_
