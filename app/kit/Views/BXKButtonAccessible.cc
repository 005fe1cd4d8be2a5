/*
 * Describes a button to assistive technology: its role, name, state and actions. `role` and
 * `actionNames` both ask first whether the button opens a menu and then whether it is checkable,
 * so that what is read out fits the action on offer. Answers are worked out from the widget at
 * each call, so there is nothing here to keep in step with it.
 */
#include "app/kit/Views/BXKButtonAccessible.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QPushButton>

#include "app/kit/ShownPart.h"

namespace {

// A title's text without its mnemonic marks: "&&" shows one ampersand.
QString withoutMnemonics(QString title) {
  // The doubled ampersand is held aside as U+FFFF, which is not a character, while the single
  // marks are removed: "Save && E&xit" becomes "Save & Exit".
  const QChar held(0xFFFF);
  return title.replace(QStringLiteral("&&"), held).remove(QLatin1Char('&')).replace(held, '&');
}

bool opensMenu(const QAbstractButton& button) {
  const auto* const push = qobject_cast<const QPushButton*>(&button);
  return push && push->menu();
}

}  // namespace

BXKButtonAccessible::BXKButtonAccessible(QAbstractButton* button)
    : QAccessibleWidget(button, QAccessible::Button) {}

QAbstractButton& BXKButtonAccessible::button() const {
  // The cast holds because the constructor takes nothing but a QAbstractButton.
  return *static_cast<QAbstractButton*>(widget());
}

QAccessible::Role BXKButtonAccessible::role() const {
  if (opensMenu(button())) return QAccessible::ButtonMenu;
  if (button().isCheckable()) {
    return button().autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
  }
  return QAccessible::Button;
}

QString BXKButtonAccessible::text(QAccessible::Text type) const {
  if (type == QAccessible::Accelerator) {
    return button().shortcut().toString(QKeySequence::NativeText);
  }
  QString said = QAccessibleWidget::text(type);
  // The title is a fallback: a name the base class finds, such as an accessible name set on the
  // widget, wins over it.
  if (said.isEmpty() && type == QAccessible::Name) said = withoutMnemonics(button().text());
  return said;
}

QAccessible::State BXKButtonAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  // This replaces the base class's answer, which does not ask whether a scrolled box hides the
  // button.
  state.offscreen = bxk::drawnNowhere(button());
  state.checkable = button().isCheckable();
  state.checked = button().isChecked();
  state.pressed = button().isDown();
  state.hasPopup = opensMenu(button());
  const auto* const push = qobject_cast<const QPushButton*>(&button());
  state.defaultButton = push && push->isDefault();
  return state;
}

QStringList BXKButtonAccessible::actionNames() const {
  QStringList names;
  if (button().isEnabled()) {
    names.append(opensMenu(button())      ? showMenuAction()
                 : button().isCheckable() ? toggleAction()
                                          : pressAction());
  }
  return names + QAccessibleWidget::actionNames();
}

void BXKButtonAccessible::doAction(const QString& actionName) {
  if (!button().isEnabled()) return;
  if (actionName == pressAction() || actionName == showMenuAction()) {
    if (auto* const push = qobject_cast<QPushButton*>(&button()); push && push->menu()) {
      push->showMenu();
    } else {
      // This returns before the click: the button looks pressed for a moment and a timer releases
      // it. `showMenu` above returns once the menu has closed.
      button().animateClick();
    }
  } else if (actionName == toggleAction()) {
    button().toggle();
  } else {
    QAccessibleWidget::doAction(actionName);
  }
}

QStringList BXKButtonAccessible::keyBindingsForAction(const QString& actionName) const {
  if (actionName == pressAction() && !button().shortcut().isEmpty()) {
    return {button().shortcut().toString(QKeySequence::NativeText)};
  }
  return QAccessibleWidget::keyBindingsForAction(actionName);
}
