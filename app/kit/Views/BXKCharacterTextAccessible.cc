/*
 * Translates between the offsets of assistive technology, counted in code points, and the UTF-16
 * indexes that QString and the field use. A query reads the text through `readable`, turns
 * incoming offsets into units, asks the field's own virtual methods, and turns the resulting
 * indexes back. In "a😀b", which has 3 characters in 4 units, character 2 is the "b" at unit 3.
 * Edits go the same way and meet in `replaceText`, so a field supplies one method for changing its
 * text.
 */
#include "app/kit/Views/BXKCharacterTextAccessible.h"

#include <algorithm>

#include "app/kit/Views/CharacterOffsets.h"

BXKCharacterTextAccessible::BXKCharacterTextAccessible(QWidget* widget)
    : QAccessibleWidget(widget, QAccessible::EditableText) {}

int BXKCharacterTextAccessible::unitsOf(int characters) const {
  return bxk::unitsAtCharacter(readable(), characters);
}

int BXKCharacterTextAccessible::charactersOf(int units) const {
  return bxk::charactersBeforeUnit(readable(), units);
}

// The casts matter: with several base classes, each interface lies at its own address inside the
// object, and a void pointer cannot be adjusted by the caller later.
void* BXKCharacterTextAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (type == QAccessible::EditableTextInterface) {
    return static_cast<QAccessibleEditableTextInterface*>(this);
  }
  return QAccessibleWidget::interface_cast(type);
}

void BXKCharacterTextAccessible::selection(int selectionIndex, int* startOffset,
                                           int* endOffset) const {
  *startOffset = *endOffset = 0;
  const auto [start, end] = selectedUnits();
  // There is at most one selection, at index 0. For another index, or with nothing selected, both
  // offsets stay 0.
  if (selectionIndex != 0 || start == end) return;
  const QString whole = readable();
  *startOffset = bxk::charactersBeforeUnit(whole, start);
  *endOffset = bxk::charactersBeforeUnit(whole, end);
}

int BXKCharacterTextAccessible::selectionCount() const {
  const auto [start, end] = selectedUnits();
  return start == end ? 0 : 1;
}

void BXKCharacterTextAccessible::addSelection(int startOffset, int endOffset) {
  // With room for one selection, adding one replaces the one there is.
  setSelection(0, startOffset, endOffset);
}

void BXKCharacterTextAccessible::removeSelection(int selectionIndex) {
  if (selectionIndex == 0) clearSelection();
}

void BXKCharacterTextAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex != 0) return;
  // Both ends are converted against one reading of the text, so they agree with each other and the
  // text is fetched once.
  const QString whole = readable();
  selectUnits(bxk::unitsAtCharacter(whole, startOffset), bxk::unitsAtCharacter(whole, endOffset));
}

int BXKCharacterTextAccessible::cursorPosition() const { return charactersOf(caretUnits()); }

void BXKCharacterTextAccessible::setCursorPosition(int position) { placeCaret(unitsOf(position)); }

// An end before 0 reads to the end of the text.
QString BXKCharacterTextAccessible::text(int startOffset, int endOffset) const {
  const QString whole = readable();
  const int start = bxk::unitsAtCharacter(whole, startOffset);
  const int end =
      endOffset < 0 ? static_cast<int>(whole.size()) : bxk::unitsAtCharacter(whole, endOffset);
  // For "a😀b", offsets 1 to 2 become units 1 to 3 and give the whole emoji. Ends that are equal or
  // reversed give an empty string.
  return start < end ? whole.mid(start, end - start) : QString();
}

QString BXKCharacterTextAccessible::textBesideUnits(Side side, int units,
                                                    QAccessible::TextBoundaryType boundaryType,
                                                    int* start, int* end) const {
  // The calls name Qt's base class outright. Called as virtual methods, they would come back to
  // this class's overrides, then to `textBeside` and here again, without end. Qt's versions work
  // with indexes into a QString, so they take and return units.
  switch (side) {
    case Side::before:
      return QAccessibleTextInterface::textBeforeOffset(units, boundaryType, start, end);
    case Side::at:
      return QAccessibleTextInterface::textAtOffset(units, boundaryType, start, end);
    case Side::after:
      break;
  }
  return QAccessibleTextInterface::textAfterOffset(units, boundaryType, start, end);
}

// Found in the UTF-16 text, told in characters.
QString BXKCharacterTextAccessible::textBeside(Side side, int offset,
                                               QAccessible::TextBoundaryType boundaryType,
                                               int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = -1;
  const QString whole = readable();
  // -2 is the caret, -1 the end.
  const int units = offset == -2 ? caretUnits()
                    : offset < 0 ? static_cast<int>(whole.size())
                                 : bxk::unitsAtCharacter(whole, offset);
  int start = -1;
  int end = -1;
  const QString found = textBesideUnits(side, units, boundaryType, &start, &end);
  // An end that was not found stays at -1 and is not converted. For the character at offset 1 of
  // "a😀b", Qt finds units 1 to 3, told as offsets 1 to 2.
  if (start >= 0) *startOffset = bxk::charactersBeforeUnit(whole, start);
  if (end >= 0) *endOffset = bxk::charactersBeforeUnit(whole, end);
  return found;
}

QString BXKCharacterTextAccessible::textBeforeOffset(int offset,
                                                     QAccessible::TextBoundaryType boundaryType,
                                                     int* startOffset, int* endOffset) const {
  return textBeside(Side::before, offset, boundaryType, startOffset, endOffset);
}

QString BXKCharacterTextAccessible::textAfterOffset(int offset,
                                                    QAccessible::TextBoundaryType boundaryType,
                                                    int* startOffset, int* endOffset) const {
  return textBeside(Side::after, offset, boundaryType, startOffset, endOffset);
}

QString BXKCharacterTextAccessible::textAtOffset(int offset,
                                                 QAccessible::TextBoundaryType boundaryType,
                                                 int* startOffset, int* endOffset) const {
  return textBeside(Side::at, offset, boundaryType, startOffset, endOffset);
}

int BXKCharacterTextAccessible::characterCount() const {
  const QString whole = readable();
  return bxk::charactersBeforeUnit(whole, static_cast<int>(whole.size()));
}

// Runs without attributes of their own, one per style.
QString BXKCharacterTextAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
  const QString whole = readable();
  const int size = static_cast<int>(whole.size());
  // The offset just past the last character is accepted, as the caret can stand there: with 3
  // characters, 3 passes and 4 is refused with both ends at -1.
  if (offset < 0 || offset > bxk::charactersBeforeUnit(whole, size)) {
    *startOffset = *endOffset = -1;
    return QString();
  }
  const auto [start, end] = styleRunAt(bxk::unitsAtCharacter(whole, offset));
  *startOffset = bxk::charactersBeforeUnit(whole, start);
  *endOffset = bxk::charactersBeforeUnit(whole, end);
  // The attributes are empty even for a valid offset; what the caller learns is where the run
  // starts and ends.
  return QString();
}

void BXKCharacterTextAccessible::deleteText(int startOffset, int endOffset) {
  replaceText(startOffset, endOffset, QString());
}

void BXKCharacterTextAccessible::insertText(int offset, const QString& text) {
  // Equal ends make a range of length 0, so nothing is removed.
  replaceText(offset, offset, text);
}

void BXKCharacterTextAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
  const QString whole = readable();
  const int start = bxk::unitsAtCharacter(whole, startOffset);
  // `replaceUnits` takes a length, not an end. Replacing offsets 1 to 2 of "a😀b" gives start 1 and
  // length 3 - 1 = 2, both halves of the emoji. An end before the start is held to length 0, which
  // inserts at the start and deletes nothing.
  replaceUnits(start, std::max(0, bxk::unitsAtCharacter(whole, endOffset) - start), text);
}
