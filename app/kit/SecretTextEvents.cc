/*
 * A QAccessible update handler placed in front of the one installed before it. Text changes of a
 * line edit whose echo mode is not Normal are rebuilt at the same position with masked text;
 * events of other objects are offered to forwardInCharacters first.
 */
#include "app/kit/SecretTextEvents.h"

#include <QAccessible>
#include <QLineEdit>
#include <QStyle>

#include "app/kit/TextEventOffsets.h"

namespace {

QAccessible::UpdateHandler previousHandler = nullptr;

void maskAndForward(QAccessibleEvent* event);

// Hands `event` on as Qt would have without this handler.
void forward(QAccessibleEvent* event) {
  // With maskAndForward still installed, updateAccessibility would call it again without end. A
  // null previousHandler gives the event back to Qt's own handling.
  QAccessible::installUpdateHandler(previousHandler);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(&maskAndForward);
}

QString masked(const QLineEdit& field, const QString& text) {
  // NoEcho hides even the length, so the text becomes empty. In the other modes each UTF-16 unit
  // becomes one mask character, which keeps offsets right: "abc" gives three.
  if (field.echoMode() == QLineEdit::NoEcho) return QString();
  const QChar mask(
      field.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, &field));
  return QString(text.size(), mask);
}

void maskAndForward(QAccessibleEvent* event) {
  const auto* const field = qobject_cast<const QLineEdit*>(event->object());
  if (!field || field->echoMode() == QLineEdit::Normal) {
    if (!bxk::forwardInCharacters(*event, &forward)) forward(event);
    return;
  }
  QObject* const object = event->object();
  switch (event->type()) {
    case QAccessible::TextInserted: {
      const auto* const insert = static_cast<QAccessibleTextInsertEvent*>(event);
      QAccessibleTextInsertEvent safe(object, insert->changePosition(),
                                      masked(*field, insert->textInserted()));
      forward(&safe);
      return;
    }
    case QAccessible::TextRemoved: {
      const auto* const remove = static_cast<QAccessibleTextRemoveEvent*>(event);
      QAccessibleTextRemoveEvent safe(object, remove->changePosition(),
                                      masked(*field, remove->textRemoved()));
      forward(&safe);
      return;
    }
    case QAccessible::TextUpdated: {
      const auto* const update = static_cast<QAccessibleTextUpdateEvent*>(event);
      QAccessibleTextUpdateEvent safe(object, update->changePosition(),
                                      masked(*field, update->textRemoved()),
                                      masked(*field, update->textInserted()));
      forward(&safe);
      return;
    }
    default:
      forward(event);
  }
}

}  // namespace

namespace bxk {

void maskSecretTextEvents() {
  // The static initializer runs once. A second installation would record maskAndForward as its own
  // previousHandler, and forward would then recurse.
  static const bool installed = [] {
    previousHandler = QAccessible::installUpdateHandler(&maskAndForward);
    return true;
  }();
  (void)installed;
}

}  // namespace bxk
