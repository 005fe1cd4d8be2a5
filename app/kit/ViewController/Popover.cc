/*
 * Puts a controller's view into a frameless popup and moves it against one side of an anchor
 * rectangle. The popup deletes itself on closing and takes the controller, its child, with it.
 */
#include "app/kit/ViewController/Popover.h"

#include <QVBoxLayout>
#include <QWidget>

#include "app/kit/ViewController/ViewController.h"

QPointer<QWidget> Popover::show(std::unique_ptr<ViewController> controller, const QRect& rectInView,
                                QWidget& view, int preferredEdge) {
  if (!controller) return nullptr;
  auto popup = std::make_unique<QWidget>(view.window(), Qt::Popup);
  popup->setAttribute(Qt::WA_DeleteOnClose);
  auto* const layout = new QVBoxLayout(popup.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(controller->view());
  // The controller goes with the popup.
  controller.release()->setParent(popup.get());
  // The popup needs its final size first, because the position is worked out from it.
  popup->adjustSize();
  const QRect anchor(view.mapToGlobal(rectInView.topLeft()), rectInView.size());
  popup->move(origin(anchor, popup->size(), preferredEdge));
  QWidget* const shown = popup.release();
  shown->show();
  return shown;
}

QPoint Popover::origin(const QRect& anchor, QSize size, int preferredEdge) {
  // Centres the popup on the anchor: at x 100 and width 40, a popup 100 wide starts at 100 + (40 -
  // 100) / 2 = 70.
  const int centredX = anchor.x() + (anchor.width() - size.width()) / 2;
  const int centredY = anchor.y() + (anchor.height() - size.height()) / 2;
  switch (preferredEdge) {
    case kLeft:
      return {anchor.x() - size.width(), centredY};
    case kRight:
      return {anchor.x() + anchor.width(), centredY};
    case kAbove:
      return {centredX, anchor.y() - size.height()};
    default:
      return {centredX, anchor.y() + anchor.height()};
  }
}
