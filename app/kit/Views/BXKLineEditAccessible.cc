/*
 * Presents a QLineEdit to assistive tools, turning character offsets into the string units the
 * field works in and back. Reads go through readable, which is empty unless the echo mode is
 * Normal. Writes, whether of the whole value or of a range, end in setFieldText, which may
 * silently refuse them. Geometry is worked out from the caret rectangle and font metrics.
 */
#include "app/kit/Views/BXKLineEditAccessible.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QValidator>
#include <algorithm>

#include "app/kit/Views/CharacterOffsets.h"

namespace {

// Where the field draws its caret, which QLineEdit tells only its own kind.
class CaretPlace : public QLineEdit {
 public:
  // cursorRect is protected, but naming it through the derived class is allowed and yields a
  // pointer to a QLineEdit member, so it can be called on a field of another class without a cast.
  static QRect of(const QLineEdit& field) { return (field.*(&CaretPlace::cursorRect))(); }
};

}  // namespace

BXKLineEditAccessible::BXKLineEditAccessible(QLineEdit* field) : BXKCharacterTextAccessible(field) {
  addControllingSignal(QStringLiteral("textChanged(QString)"));
  addControllingSignal(QStringLiteral("returnPressed()"));
}

// The cast holds because the constructor takes nothing but a QLineEdit.
QLineEdit& BXKLineEditAccessible::field() const { return *static_cast<QLineEdit*>(widget()); }

QString BXKLineEditAccessible::readable() const {
  return field().echoMode() == QLineEdit::Normal ? field().text() : QString();
}

QString BXKLineEditAccessible::text(QAccessible::Text type) const {
  QString value = type == QAccessible::Value ? readable() : QString();
  if (value.isEmpty()) value = QAccessibleWidget::text(type);
  // The placeholder serves as description only when the base class has none to give.
  if (value.isEmpty() && type == QAccessible::Description) value = field().placeholderText();
  return value;
}

void BXKLineEditAccessible::setText(QAccessible::Text type, const QString& text) {
  if (type != QAccessible::Value) {
    QAccessibleWidget::setText(type, text);
    return;
  }
  setFieldText(text);
}

QAccessible::State BXKLineEditAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.editable = !field().isReadOnly();
  state.readOnly = field().isReadOnly();
  state.passwordEdit = field().echoMode() != QLineEdit::Normal;
  state.selectableText = true;
  return state;
}

int BXKLineEditAccessible::caretUnits() const { return field().cursorPosition(); }

void BXKLineEditAccessible::placeCaret(int units) { field().setCursorPosition(units); }

std::pair<int, int> BXKLineEditAccessible::selectedUnits() const {
  // Without a selection QLineEdit gives -1 as the start, so an empty range is returned instead.
  if (!field().hasSelectedText()) return {0, 0};
  return {field().selectionStart(), field().selectionEnd()};
}

void BXKLineEditAccessible::selectUnits(int start, int end) {
  // setSelection wants a length: units 2 to 5 become start 2, length 3.
  field().setSelection(start, end - start);
}

void BXKLineEditAccessible::clearSelection() { field().deselect(); }

void BXKLineEditAccessible::replaceUnits(int start, int length, const QString& text) {
  if (field().echoMode() != QLineEdit::Normal) return;
  // The change is made on a copy and set as a whole, so the validator judges the complete result:
  // replacing 2 units at 1 in "abcd" with "X" submits "aXd".
  setFieldText(field().text().replace(start, length, text));
}

// One style over the whole text.
std::pair<int, int> BXKLineEditAccessible::styleRunAt(int /*units*/) const {
  return {0, static_cast<int>(readable().size())};
}

// Measured from the caret, where the field's own scrolling and alignment
// are already applied.
QRect BXKLineEditAccessible::characterRect(int offset) const {
  const QString shown = field().displayText();
  const int at = bxk::unitsAtCharacter(shown, offset);
  if (offset < 0 || at >= shown.size()) return QRect();
  const QFontMetrics metrics(field().font());
  const QRect caret = CaretPlace::of(field());
  const int caretAt = std::min(field().cursorPosition(), static_cast<int>(shown.size()));
  // With the caret centred at x 60 after five characters each 8 wide, the character at offset 2
  // starts at 60 + 16 - 40 = 36.
  const int x = caret.center().x() + metrics.horizontalAdvance(shown.left(at)) -
                metrics.horizontalAdvance(shown.left(caretAt));
  // The width spans up to the next character's start, as one character may take two units.
  const int width =
      metrics.horizontalAdvance(shown.mid(at, bxk::unitsAtCharacter(shown, offset + 1) - at));
  return QRect(field().mapToGlobal(QPoint(x, caret.top())), QSize(width, caret.height()));
}

int BXKLineEditAccessible::offsetAtPoint(const QPoint& point) const {
  return charactersOf(field().cursorPositionAt(field().mapFromGlobal(point)));
}

void BXKLineEditAccessible::scrollToSubstring(int startIndex, int endIndex) {
  // The end is visited first and the start last, so the start is in view even if the range is
  // wider than the field. The caret stays there.
  field().setCursorPosition(unitsOf(endIndex));
  field().setCursorPosition(unitsOf(startIndex));
}

// As typing would: not into a read-only field, nor past its validator.
void BXKLineEditAccessible::setFieldText(const QString& text) {
  if (field().isReadOnly()) return;
  if (const QValidator* const validator = field().validator()) {
    // validate may alter its arguments, so it gets a copy and its changes are dropped.
    // Intermediate is refused too: with an integer validator for 10 to 99, "5" is not set.
    QString checked = text;
    int position = 0;
    if (validator->validate(checked, position) != QValidator::Acceptable) return;
  }
  field().setText(text);
}
