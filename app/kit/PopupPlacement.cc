#include "app/kit/PopupPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QRect>
#include <QWidget>
#include <algorithm>

#include "app/kit/BXKUtils.h"

namespace {

QWidget* windowOf(const QWidget& popup) {
  if (QWidget* const parent = popup.parentWidget()) return parent->window();
  return QApplication::activeWindow();
}

// `popup` flipped to the other side of its point on each axis it leaves
// `frame` by, then pushed back inside where it is larger than the room.
QRect placedInside(QRect popup, const QRect& frame) {
  if (popup.bottom() > frame.bottom()) popup.moveBottom(std::min(popup.top(), frame.bottom()));
  if (popup.top() < frame.top()) popup.moveTop(frame.top());
  if (popup.right() > frame.right()) popup.moveRight(std::min(popup.left(), frame.right()));
  if (popup.left() < frame.left()) popup.moveLeft(frame.left());
  return popup;
}

}  // namespace

PopupPlacement::PopupPlacement() { QCoreApplication::instance()->installEventFilter(this); }

PopupPlacement::~PopupPlacement() {
  if (QCoreApplication* const app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void PopupPlacement::keepInsideWindow(QWidget& popup) {
  const QWidget* const window = windowOf(popup);
  if (!window || window == &popup) return;
  const QRect frame(window->mapToGlobal(QPoint(0, 0)), window->size());
  const QRect placed = placedInside(popup.geometry(), frame);
  if (placed != popup.geometry()) popup.move(placed.topLeft());
}

// The show event comes before the popup's surface is made, whose place
// relative to its window's is fixed from then on.
bool PopupPlacement::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
  auto* const widget = static_cast<QWidget*>(watched);
  if (widget->windowType() == Qt::Popup && BXKUtils::isWaylandSession()) keepInsideWindow(*widget);
  return false;
}
