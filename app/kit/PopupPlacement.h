#ifndef BRIXO_APP_KIT_POPUP_PLACEMENT_H_
#define BRIXO_APP_KIT_POPUP_PLACEMENT_H_

#include <QObject>

class QWidget;

// Keeps every popup (menus, popovers) inside the window it opens from,
// where the platform does not tell a window where it is on the screen
// (Wayland): Qt fits a menu to the screen by a window position it only
// guesses there, and a compositor that does not move popups (Weston) leaves
// it cut off at the screen's edge. A popup that would pass the window's
// bottom or right edge opens above or to the left of its point instead, as
// it does at the screen's edge elsewhere.
class PopupPlacement : public QObject {
  Q_OBJECT

 public:
  PopupPlacement();
  ~PopupPlacement() override;
  PopupPlacement(const PopupPlacement&) = delete;
  PopupPlacement& operator=(const PopupPlacement&) = delete;

  // Moves `popup` into its window's frame; nothing when it fits there or
  // has no window.
  static void keepInsideWindow(QWidget& popup);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

#endif  // BRIXO_APP_KIT_POPUP_PLACEMENT_H_
