/*
 * Ties dialog keys to buttons through window-wide shortcuts that are owned by the view and click
 * their button.
 */
#include "app/kit/DialogKeys.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QWidget>
#include <initializer_list>

namespace bxk {

namespace {

void bindKeys(QWidget& view, QAbstractButton* button, std::initializer_list<Qt::Key> keys) {
  if (!button) return;
  const QPointer<QAbstractButton> target(button);
  // Qt tells the main Return key from the keypad's Enter, so each needs its own shortcut.
  for (const Qt::Key key : keys) {
    auto* const shortcut = new QShortcut(QKeySequence(key), &view);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, button, [target] {
      // The state is checked at the key press, so later enabling or hiding needs no new binding.
      if (target && target->isVisible() && target->isEnabled()) target->click();
    });
  }
}

}  // namespace

void bindDialogKeys(QWidget& view, QAbstractButton* defaultButton, QAbstractButton* cancelButton) {
  bindKeys(view, defaultButton, {Qt::Key_Return, Qt::Key_Enter});
  bindKeys(view, cancelButton, {Qt::Key_Escape});
}

}  // namespace bxk
