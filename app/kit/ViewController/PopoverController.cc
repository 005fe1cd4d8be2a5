#include "app/kit/ViewController/PopoverController.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "app/kit/BXKUtils.h"

QPointer<PopoverController> PopoverController::show(std::unique_ptr<ViewController> content,
                                                    QWidget& relativeTo, const QRect& rect,
                                                    Edge preferredEdge) {
  // Owned by the popup's source view until it closes and deletes itself.
  auto popover =
      std::unique_ptr<PopoverController>(new PopoverController(std::move(content), relativeTo));
  popover->place(relativeTo, rect, preferredEdge);
  popover->window_->show();
  return popover.release();
}

PopoverController::PopoverController(std::unique_ptr<ViewController> content, QWidget& relativeTo)
    : QObject(&relativeTo), content_(std::move(content)) {
  auto window = std::make_unique<QWidget>(&relativeTo, Qt::Popup);
  content_->fillWindow(*window);
  window->installEventFilter(this);
  window_ = window.release();
}

PopoverController::~PopoverController() { delete window_.data(); }

void PopoverController::place(QWidget& relativeTo, const QRect& rect, Edge edge) {
  const QRect anchor(relativeTo.mapToGlobal(rect.topLeft()), rect.size());
  const QSize size = window_->size();
  QPoint origin;
  switch (edge) {
    case Edge::MaxY:
      origin = QPoint(anchor.center().x() - size.width() / 2, anchor.top() - size.height());
      break;
    case Edge::MinY:
      origin = QPoint(anchor.center().x() - size.width() / 2, anchor.bottom() + 1);
      break;
    case Edge::MinX:
      origin = QPoint(anchor.left() - size.width(), anchor.center().y() - size.height() / 2);
      break;
    case Edge::MaxX:
      origin = QPoint(anchor.right() + 1, anchor.center().y() - size.height() / 2);
      break;
  }
  // A Wayland client knows no window's place on the screen: the popup is
  // kept inside its window instead (PopupPlacement).
  const QScreen* const screen = BXKUtils::isWaylandSession() ? nullptr : relativeTo.screen();
  if (screen != nullptr) {
    const QRect area = screen->availableGeometry();
    origin.setX(std::clamp(origin.x(), area.left(),
                           std::max(area.left(), area.right() + 1 - size.width())));
    origin.setY(std::clamp(origin.y(), area.top(),
                           std::max(area.top(), area.bottom() + 1 - size.height())));
  }
  window_->setGeometry(QRect(origin, size));
}

void PopoverController::close() {
  if (window_) window_->hide();
  deleteLater();
}

bool PopoverController::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_) return QObject::eventFilter(watched, event);
  if (event->type() == QEvent::Hide) deleteLater();
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    close();
    return true;
  }
  return QObject::eventFilter(watched, event);
}
