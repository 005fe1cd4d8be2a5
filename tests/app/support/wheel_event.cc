/*
 * Delivers a made-up wheel event straight to a scroll area's viewport, returning once it is
 * handled; two notches without pixels become an angle delta of 240.
 */
#include "tests/app/support/wheel_event.h"

#include <QCoreApplication>
#include <QWheelEvent>

namespace brixo::test {

void wheel(QAbstractScrollArea& area, int pixels, int notches, Qt::ScrollPhase phase) {
  QWheelEvent event(QPointF(50, 50), area.viewport()->mapToGlobal(QPointF(50, 50)),
                    QPoint(0, pixels), QPoint(0, pixels != 0 ? pixels : notches * 120),
                    Qt::NoButton, Qt::NoModifier, phase, false);
  QCoreApplication::sendEvent(area.viewport(), &event);
}

}  // namespace brixo::test
