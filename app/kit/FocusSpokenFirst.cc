#include "app/kit/FocusSpokenFirst.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTimer>

namespace {

// The reasons for which a line field selects its text as it takes the focus.
bool SelectsOnFocus(Qt::FocusReason reason) {
  return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
         reason == Qt::ShortcutFocusReason;
}

}  // namespace

FocusSpokenFirst::FocusSpokenFirst() { QCoreApplication::instance()->installEventFilter(this); }

FocusSpokenFirst::~FocusSpokenFirst() {
  if (QCoreApplication* const app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool FocusSpokenFirst::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::FocusIn || !QAccessible::isActive()) return false;
  auto* const field = qobject_cast<QLineEdit*>(watched);
  if (!field || !field->inputMask().isEmpty() ||
      !SelectsOnFocus(static_cast<QFocusEvent*>(event)->reason())) {
    return false;
  }
  QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
  QCoreApplication::sendEvent(field, &plain);
  // Qt announces the focus once this event is handled; the selection follows.
  // The field is the timer's context: gone, it cancels the call.
  const QString text = field->text();
  QTimer::singleShot(0, field, [field, text] {
    if (field->hasFocus() && field->text() == text && !field->hasSelectedText()) field->selectAll();
  });
  return true;
}
