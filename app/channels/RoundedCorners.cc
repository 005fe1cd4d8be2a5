#include "app/channels/RoundedCorners.h"

#include <QEvent>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>
#include <memory>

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
  return QObject::eventFilter(watched, event);
}

void RoundedCorners::updateMask() const {
  QPainterPath rounded;
  rounded.addRoundedRect(QRectF(widget_.rect()), radius_, radius_);
  const QRegion mask(rounded.toFillPolygon().toPolygon());
  if (widget_.mask() != mask) widget_.setMask(mask);
}
