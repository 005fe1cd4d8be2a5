/*
 * Attaches a child object to a widget that sets its rounded corners again at each resize. As a
 * direct child it is found by a second apply() and deleted with the widget.
 */
#include "app/channels/RoundedCorners.h"

#include <QEvent>
#include <QWidget>

#include "app/sessions/SessionRowLook.h"

void RoundedCorners::apply(QWidget& widget, double radius) {
  RoundedCorners* rounding =
      widget.findChild<RoundedCorners*>(QString(), Qt::FindDirectChildrenOnly);
  if (rounding) {
    rounding->radius_ = radius;
  } else {
    rounding = new RoundedCorners(widget, radius);  // owned by the widget
  }
  rounding->updateMask();
}

RoundedCorners::RoundedCorners(QWidget& widget, double radius)
    : QObject(&widget), widget_(widget), radius_(radius) {
  widget.installEventFilter(this);
}

bool RoundedCorners::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &widget_ && event->type() == QEvent::Resize) updateMask();
  // The base returns false, so the widget still receives the event.
  return QObject::eventFilter(watched, event);
}

void RoundedCorners::updateMask() const { session_row_look::setCornerRadius(&widget_, radius_); }
