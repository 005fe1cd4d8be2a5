#ifndef BRIXO_APP_KIT_VIEW_CONTROLLER_POPOVER_CONTROLLER_H_
#define BRIXO_APP_KIT_VIEW_CONTROLLER_POPOVER_CONTROLLER_H_

#include <QObject>
#include <QPointer>
#include <QRect>
#include <memory>

#include "app/kit/ViewController/ViewController.h"

class QWidget;

// A scene shown in a popup next to a rectangle of another view. A click
// outside or Esc closes it; closing lets go of the scene a loop turn later,
// so the scene may close its own popover from its own handlers. On Wayland
// the popover is a panel inside its window instead of a popup: Weston lets a
// popup take the keyboard only for a pointer's press, so one opened from
// the keyboard closed as it opened. There the keyboard leaving it closes it
// too, and goes back where it was when it closes.
class PopoverController : public QObject {
  Q_OBJECT

 public:
  // The side of the rectangle the popover opens at, numbered as the
  // positioning edges of the original screens: MaxY is the side above.
  enum class Edge { MinX = 0, MinY = 1, MaxX = 2, MaxY = 3 };

  // Shows `content` at `preferredEdge` of `rect` (in `relativeTo`'s
  // coordinates), kept on the screen.
  static QPointer<PopoverController> show(std::unique_ptr<ViewController> content,
                                          QWidget& relativeTo, const QRect& rect,
                                          Edge preferredEdge);

  ~PopoverController() override;

  ViewController* contentViewController() const { return content_.get(); }
  QWidget* window() const { return window_.data(); }
  void close();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit PopoverController(std::unique_ptr<ViewController> content, QWidget& relativeTo);
  void place(QWidget& relativeTo, const QRect& rect, Edge edge);

  bool closesOnOutsideEvent(QObject* watched, QEvent* event);

  std::unique_ptr<ViewController> content_;
  QPointer<QWidget> window_;
  const bool inWindow_;
  QPointer<QWidget> focusBefore_;
  // Heard while the popover lives; deleting its window moves the focus.
  QMetaObject::Connection focusWatch_;
};

#endif  // BRIXO_APP_KIT_VIEW_CONTROLLER_POPOVER_CONTROLLER_H_
