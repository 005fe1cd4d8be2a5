#include "app/kit/ViewController/PopoverController.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "app/kit/BXKUtils.h"

namespace {

// `origin` moved so that a popup of `size` there lies inside `area`; against
// its top-left corner where it is larger.
QPoint clampedInto(QPoint origin, QSize size, const QRect& area) {
  origin.setX(
      std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
  origin.setY(
      std::clamp(origin.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
  return origin;
}

}  // namespace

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
    : QObject(&relativeTo),
      content_(std::move(content)),
      inWindow_(BXKUtils::isWaylandSession()),
      focusBefore_(QApplication::focusWidget()) {
  auto window = inWindow_ ? std::make_unique<QWidget>(relativeTo.window())
                          : std::make_unique<QWidget>(&relativeTo, Qt::Popup);
  content_->fillWindow(*window);
  // Read as its scene: the popup is a window of its own to a screen reader.
  window->setAccessibleName(content_->view()->accessibleName());
  window->installEventFilter(this);
  window_ = window.release();
  if (!inWindow_) return;
  window_->setAutoFillBackground(true);
  qApp->installEventFilter(this);
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (window_ && now && window_->isVisible() && !window_->isAncestorOf(now)) close();
  });
}

PopoverController::~PopoverController() {
  disconnect(focusWatch_);
  if (inWindow_) qApp->removeEventFilter(this);
  delete window_.data();
}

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
  // Inside the window it opens from, where it fits, as a sheet would be;
  // on its screen too. A Wayland client knows no window's place on the
  // screen: there the popover is a panel of its window, kept inside it.
  if (inWindow_) {
    QWidget& host = *window_->parentWidget();
    origin = clampedInto(host.mapFromGlobal(origin), size, host.rect());
    window_->raise();
  } else {
    const QWidget& host = *relativeTo.window();
    origin = clampedInto(origin, size, QRect(host.mapToGlobal(QPoint(0, 0)), host.size()));
    if (const QScreen* const screen = relativeTo.screen())
      origin = clampedInto(origin, size, screen->availableGeometry());
  }
  window_->setGeometry(QRect(origin, size));
}

void PopoverController::close() {
  const bool hadFocus = window_ && window_->isAncestorOf(QApplication::focusWidget());
  if (window_) window_->hide();
  if (inWindow_ && hadFocus && focusBefore_) focusBefore_->setFocus(Qt::PopupFocusReason);
  deleteLater();
}

// A press outside the panel inside the window closes it, as outside a popup.
bool PopoverController::closesOnOutsideEvent(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType() || !window_) {
    return false;
  }
  auto* const widget = static_cast<QWidget*>(watched);
  if (widget == window_ || window_->isAncestorOf(widget) || !window_->isVisible()) return false;
  close();
  return false;
}

bool PopoverController::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_) {
    if (inWindow_) closesOnOutsideEvent(watched, event);
    return QObject::eventFilter(watched, event);
  }
  if (event->type() == QEvent::Hide) deleteLater();
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    close();
    return true;
  }
  return QObject::eventFilter(watched, event);
}
