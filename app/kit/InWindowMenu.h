#ifndef BRIXO_APP_KIT_IN_WINDOW_MENU_H_
#define BRIXO_APP_KIT_IN_WINDOW_MENU_H_

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <memory>

class QAction;
class QKeyEvent;
class QMenu;
class QWidget;

// A menu opened from a button, drawn inside the button's window over its
// content rather than as a window of its own: a compositor refuses a popup
// its grab when the key that opened it is already up (Wayland), and the menu
// closed as it opened. The same path on every display server, so that what
// the keyboard and a screen reader meet is the same everywhere.
//
// The menu takes the keyboard on its first entry; it closes on Escape, on a
// chosen entry, on a click outside it and when its window resizes or loses
// the keyboard, and gives the keyboard back to its button as it closes (the
// chosen entry's action may then take it on). It reads as a menu named as
// its button, and goes as it closes.
class InWindowMenu : public QObject {
  Q_OBJECT

 public:
  // Shows `menu` with its top-left corner at `at` in `button`'s
  // coordinates, moved inside the window where it would pass an edge
  // (above the button where there is no room below). The menu is the
  // window's until it closes.
  static QMenu* open(std::unique_ptr<QMenu> menu, QWidget& button, const QPoint& at);

  ~InWindowMenu() override;
  InWindowMenu(const InWindowMenu&) = delete;
  InWindowMenu& operator=(const InWindowMenu&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  InWindowMenu(QMenu& menu, QWidget& button);

  void place(const QPoint& at);
  bool menuEvent(const QEvent& event);
  static bool chooses(const QKeyEvent& key);
  // Closes the menu and runs `action`; false for what is no entry to choose.
  bool choose(QAction* action);
  void closed();
  bool outsideMenu(QObject* watched) const;

  QMenu& menu_;
  QPointer<QWidget> button_;
  QPointer<QWidget> window_;
  bool pressedInside_ = false;
};

#endif  // BRIXO_APP_KIT_IN_WINDOW_MENU_H_
