/*
 * An event filter on the application object sees key presses ahead of the widget they are meant
 * for, and turns a plain Return or Enter into a click on the focused button.
 */
#include "app/kit/ReturnPressesButtons.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

ReturnPressesButtons::ReturnPressesButtons() {
  QCoreApplication::instance()->installEventFilter(this);
}

ReturnPressesButtons::~ReturnPressesButtons() {
  if (QCoreApplication* const app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool ReturnPressesButtons::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* const key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  // Keypad Enter arrives with KeypadModifier set, so that bit is ignored; Ctrl+Return passes
  // through.
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  auto* const button = qobject_cast<QAbstractButton*>(watched);
  if (!qobject_cast<QPushButton*>(button) && !qobject_cast<QToolButton*>(button)) return false;
  // An ignored key press travels on to parent widgets, so a watched button need not hold the
  // focus.
  if (button != QApplication::focusWidget() || !button->isEnabled()) return false;
  // A menu button opens its menu from the press, as with Space.
  button->click();
  return true;
}
