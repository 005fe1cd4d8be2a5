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
  static QRect of(const QLineEdit& field) { return (field.*(&CaretPlace::cursorRect))(); }
};

}  // namespace

BXKLineEditAccessible::BXKLineEditAccessible(QLineEdit* field)
    : QAccessibleWidget(field, QAccessible::EditableText) {
  addControllingSignal(QStringLiteral("textChanged(QString)"));
  addControllingSignal(QStringLiteral("returnPressed()"));
}

QLineEdit& BXKLineEditAccessible::field() const { return *static_cast<QLineEdit*>(widget()); }

QString BXKLineEditAccessible::readable() const {
  return field().echoMode() == QLineEdit::Normal ? field().text() : QString();
}

int BXKLineEditAccessible::unitsOf(int characters) const {
  return bxk::unitsAtCharacter(readable(), characters);
}

int BXKLineEditAccessible::charactersOf(int units) const {
  return bxk::charactersBeforeUnit(readable(), units);
}

void* BXKLineEditAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (type == QAccessible::EditableTextInterface) {
    return static_cast<QAccessibleEditableTextInterface*>(this);
  }
  return QAccessibleWidget::interface_cast(type);
}

QString BXKLineEditAccessible::text(QAccessible::Text type) const {
  QString value = type == QAccessible::Value ? readable() : QString();
  if (value.isEmpty()) value = QAccessibleWidget::text(type);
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

void BXKLineEditAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  if (selectionIndex != 0 || !field().hasSelectedText()) return;
  *startOffset = charactersOf(field().selectionStart());
  *endOffset = charactersOf(field().selectionEnd());
}

int BXKLineEditAccessible::selectionCount() const { return field().hasSelectedText() ? 1 : 0; }

void BXKLineEditAccessible::addSelection(int startOffset, int endOffset) {
  setSelection(0, startOffset, endOffset);
}

void BXKLineEditAccessible::removeSelection(int selectionIndex) {
  if (selectionIndex == 0) field().deselect();
}

void BXKLineEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex != 0) return;
  const int start = unitsOf(startOffset);
  field().setSelection(start, unitsOf(endOffset) - start);
}

int BXKLineEditAccessible::cursorPosition() const { return charactersOf(field().cursorPosition()); }

void BXKLineEditAccessible::setCursorPosition(int position) {
  field().setCursorPosition(unitsOf(position));
}

// An end before 0 reads to the end of the text.
QString BXKLineEditAccessible::text(int startOffset, int endOffset) const {
  const QString whole = readable();
  const int start = bxk::unitsAtCharacter(whole, startOffset);
  const int end =
      endOffset < 0 ? static_cast<int>(whole.size()) : bxk::unitsAtCharacter(whole, endOffset);
  return start < end ? whole.mid(start, end - start) : QString();
}

// The stock boundaries, found in the UTF-16 text and told in characters.
QString BXKLineEditAccessible::textAround(Around where, int offset,
                                          QAccessible::TextBoundaryType boundaryType,
                                          int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = -1;
  if (field().echoMode() != QLineEdit::Normal) return QString();
  // -2 is the caret, -1 the end.
  const int units = offset == -2 ? field().cursorPosition() : offset < 0 ? -1 : unitsOf(offset);
  int start = -1;
  int end = -1;
  QString found;
  switch (where) {
    case Around::before:
      found = QAccessibleTextInterface::textBeforeOffset(units, boundaryType, &start, &end);
      break;
    case Around::at:
      found = QAccessibleTextInterface::textAtOffset(units, boundaryType, &start, &end);
      break;
    case Around::after:
      found = QAccessibleTextInterface::textAfterOffset(units, boundaryType, &start, &end);
      break;
  }
  if (start >= 0) *startOffset = charactersOf(start);
  if (end >= 0) *endOffset = charactersOf(end);
  return found;
}

QString BXKLineEditAccessible::textBeforeOffset(int offset,
                                                QAccessible::TextBoundaryType boundaryType,
                                                int* startOffset, int* endOffset) const {
  return textAround(Around::before, offset, boundaryType, startOffset, endOffset);
}

QString BXKLineEditAccessible::textAfterOffset(int offset,
                                               QAccessible::TextBoundaryType boundaryType,
                                               int* startOffset, int* endOffset) const {
  return textAround(Around::after, offset, boundaryType, startOffset, endOffset);
}

QString BXKLineEditAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const {
  return textAround(Around::at, offset, boundaryType, startOffset, endOffset);
}

int BXKLineEditAccessible::characterCount() const { return charactersOf(readable().size()); }

// Measured from the caret, where the field's own scrolling and alignment
// are already applied.
QRect BXKLineEditAccessible::characterRect(int offset) const {
  const QString shown = field().displayText();
  const int at = bxk::unitsAtCharacter(shown, offset);
  if (offset < 0 || at >= shown.size()) return QRect();
  const QFontMetrics metrics(field().font());
  const QRect caret = CaretPlace::of(field());
  const int caretUnits = std::min(field().cursorPosition(), static_cast<int>(shown.size()));
  const int x = caret.center().x() + metrics.horizontalAdvance(shown.left(at)) -
                metrics.horizontalAdvance(shown.left(caretUnits));
  const int width =
      metrics.horizontalAdvance(shown.mid(at, bxk::unitsAtCharacter(shown, offset + 1) - at));
  return QRect(field().mapToGlobal(QPoint(x, caret.top())), QSize(width, caret.height()));
}

int BXKLineEditAccessible::offsetAtPoint(const QPoint& point) const {
  return charactersOf(field().cursorPositionAt(field().mapFromGlobal(point)));
}

void BXKLineEditAccessible::scrollToSubstring(int startIndex, int endIndex) {
  field().setCursorPosition(unitsOf(endIndex));
  field().setCursorPosition(unitsOf(startIndex));
}

// One run, without attributes of its own, over the whole text.
QString BXKLineEditAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
  const int count = characterCount();
  const bool inside = offset >= 0 && offset <= count;
  *startOffset = inside ? 0 : -1;
  *endOffset = inside ? count : -1;
  return QString();
}

void BXKLineEditAccessible::deleteText(int startOffset, int endOffset) {
  replaceText(startOffset, endOffset, QString());
}

void BXKLineEditAccessible::insertText(int offset, const QString& text) {
  replaceText(offset, offset, text);
}

void BXKLineEditAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
  if (field().echoMode() != QLineEdit::Normal) return;
  const int start = unitsOf(startOffset);
  setFieldText(field().text().replace(start, std::max(0, unitsOf(endOffset) - start), text));
}

// As typing would: not into a read-only field, nor past its validator.
void BXKLineEditAccessible::setFieldText(const QString& text) {
  if (field().isReadOnly()) return;
  if (const QValidator* const validator = field().validator()) {
    QString checked = text;
    int position = 0;
    if (validator->validate(checked, position) != QValidator::Acceptable) return;
  }
  field().setText(text);
}
