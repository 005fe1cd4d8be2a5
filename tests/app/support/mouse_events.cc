/*
 * Sends made-up left-button mouse events synchronously, so the widget has handled each step of a
 * drag before the next one is sent.
 */
#include "tests/app/support/mouse_events.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace brixo::test {

void SendMouse(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(&widget, &event);
}

void DragMouse(QWidget& widget, QPointF from, QPointF to) {
  SendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
  SendMouse(widget, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
  SendMouse(widget, QEvent::MouseMove, to, Qt::LeftButton);
  // The buttons state is the one after the event, so the release carries none.
  SendMouse(widget, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

}  // namespace brixo::test
