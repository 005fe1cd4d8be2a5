#ifndef BRIXO_APP_KIT_VIEW_CONTROLLER_POPOVER_H_
#define BRIXO_APP_KIT_VIEW_CONTROLLER_POPOVER_H_

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <memory>

class QWidget;
class ViewController;

// A controller shown in a popup beside a rectangle of a view; a click
// outside closes it, and the popup owns the controller.
class Popover {
 public:
  // The sides of the rectangle, numbered as the desktop's y-up geometry:
  // 1 (minimum y) is the visual bottom, 3 (maximum y) the visual top.
  enum Edge : int { kLeft = 0, kBelow = 1, kRight = 2, kAbove = 3 };

  static QPointer<QWidget> show(std::unique_ptr<ViewController> controller, const QRect& rectInView,
                                QWidget& view, int preferredEdge);
  // Where a popup of `size` goes beside `anchor` (both global).
  static QPoint origin(const QRect& anchor, QSize size, int preferredEdge);
};

#endif  // BRIXO_APP_KIT_VIEW_CONTROLLER_POPOVER_H_
