#ifndef BRIXO_APP_KIT_IN_WINDOW_MENU_H_
#define BRIXO_APP_KIT_IN_WINDOW_MENU_H_

#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>

class QAction;
class QContextMenuEvent;
class QKeyEvent;
class QMenu;
class QWidget;

// A menu opened from a button or a text field, drawn inside its window over
// its content rather than as a window of its own: a compositor refuses a
// popup its grab when the key that opened it is already up (Wayland), and
// the menu closed as it opened. The same path on every display server, so
// that what the keyboard and a screen reader meet is the same everywhere.
//
// The menu takes the keyboard on its first entry; it closes on Escape, on a
// chosen entry, on a click outside it, when its window resizes or loses the
// keyboard and when its opener goes, and gives the keyboard back to its
// opener as it closes (the chosen entry's action may then take it on). It
// reads as a menu named as its opener, and goes as it closes.
class InWindowMenu : public QObject {
  Q_OBJECT

 public:
  // Runs a chosen entry's action, the menu already closed.
  using Run = std::function<void(QAction& entry)>;

  // Shows `menu` with its top-left corner at the foot of `beside`'s left
  // edge (in `opener`'s coordinates), or with its bottom just above
  // `beside` where there is no room below, moved inside the window where it
  // would pass an edge. The menu is the window's until it closes. `run`
  // runs each chosen entry; plainly triggered when none is given.
  static QMenu* open(std::unique_ptr<QMenu> menu, QWidget& opener, const QRect& beside,
                     Run run = {});
  // Shows the context menu `event` asks of the text field `field`: at its
  // caret when the keyboard asked, at the pointer when the mouse did.
  static QMenu* openForContext(std::unique_ptr<QMenu> menu, QWidget& field,
                               const QContextMenuEvent& event, Run run = {});

  ~InWindowMenu() override;
  InWindowMenu(const InWindowMenu&) = delete;
  InWindowMenu& operator=(const InWindowMenu&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  InWindowMenu(QMenu& menu, QWidget& opener, Run run);

  void place(const QRect& beside);
  bool menuEvent(const QEvent& event);
  static bool chooses(const QKeyEvent& key);
  // The one entry whose mnemonic `key` types, if one alone has it.
  QAction* mnemonicEntry(const QKeyEvent& key) const;
  // Closes the menu and runs `action`; false for what is no entry to choose.
  bool choose(QAction* action);
  void closed();
  bool outsideMenu(QObject* watched) const;

  QMenu& menu_;
  QPointer<QWidget> opener_;
  QPointer<QWidget> window_;
  Run run_;
  bool pressedInside_ = false;
};

#endif  // BRIXO_APP_KIT_IN_WINDOW_MENU_H_
