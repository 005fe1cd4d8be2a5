#ifndef BRIXO_TESTS_APP_SUPPORT_MOUSE_EVENTS_H_
#define BRIXO_TESTS_APP_SUPPORT_MOUSE_EVENTS_H_

#include <QEvent>
#include <QPointF>

class QWidget;

namespace brixo::test {

// A left-button mouse event of `type` at `at` (in `widget`'s coordinates)
// with `buttons` held, sent straight to the widget.
void SendMouse(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons);

// Press at `from`, moves through the midpoint to `to`, release there.
void DragMouse(QWidget& widget, QPointF from, QPointF to);

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_MOUSE_EVENTS_H_
