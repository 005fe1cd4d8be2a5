#include "app/kit/Views/BXKTextViewAccessible.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <vector>

#include "app/kit/Views/BXKTextView.h"
#include "app/kit/Views/CharacterOffsets.h"

BXKTextViewAccessible::BXKTextViewAccessible(BXKTextView* view)
    : QAccessibleWidget(view, QAccessible::EditableText) {}

BXKTextView& BXKTextViewAccessible::view() const { return *static_cast<BXKTextView*>(widget()); }

// A document position is the index of its character in the plain text.
QString BXKTextViewAccessible::whole() const { return view().document()->toPlainText(); }

int BXKTextViewAccessible::unitsOf(int characters) const {
  return bxk::unitsAtCharacter(whole(), characters);
}

int BXKTextViewAccessible::charactersOf(int units) const {
  return bxk::charactersBeforeUnit(whole(), units);
}

void* BXKTextViewAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (type == QAccessible::EditableTextInterface) {
    return static_cast<QAccessibleEditableTextInterface*>(this);
  }
  return QAccessibleWidget::interface_cast(type);
}

QString BXKTextViewAccessible::text(QAccessible::Text type) const {
  if (type == QAccessible::Value) return whole();
  return QAccessibleWidget::text(type);
}

void BXKTextViewAccessible::setText(QAccessible::Text type, const QString& text) {
  if (type != QAccessible::Value) {
    QAccessibleWidget::setText(type, text);
    return;
  }
  if (!view().isReadOnly()) view().insertText(text, 0, static_cast<int>(whole().size()));
}

QAccessible::State BXKTextViewAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.editable = !view().isReadOnly();
  state.readOnly = view().isReadOnly();
  state.multiLine = true;
  state.selectableText = true;
  return state;
}

void BXKTextViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  const QTextCursor cursor = view().textCursor();
  if (selectionIndex != 0 || !cursor.hasSelection()) return;
  *startOffset = charactersOf(cursor.selectionStart());
  *endOffset = charactersOf(cursor.selectionEnd());
}

int BXKTextViewAccessible::selectionCount() const {
  return view().textCursor().hasSelection() ? 1 : 0;
}

void BXKTextViewAccessible::addSelection(int startOffset, int endOffset) {
  setSelection(0, startOffset, endOffset);
}

void BXKTextViewAccessible::removeSelection(int selectionIndex) {
  if (selectionIndex != 0) return;
  QTextCursor cursor = view().textCursor();
  cursor.clearSelection();
  view().setTextCursor(cursor);
}

void BXKTextViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex != 0) return;
  QTextCursor cursor(view().document());
  cursor.setPosition(unitsOf(startOffset));
  cursor.setPosition(unitsOf(endOffset), QTextCursor::KeepAnchor);
  view().setTextCursor(cursor);
}

int BXKTextViewAccessible::cursorPosition() const {
  return charactersOf(view().textCursor().position());
}

void BXKTextViewAccessible::setCursorPosition(int position) {
  QTextCursor cursor(view().document());
  cursor.setPosition(unitsOf(position));
  view().setTextCursor(cursor);
}

// An end before 0 reads to the end of the text.
QString BXKTextViewAccessible::text(int startOffset, int endOffset) const {
  const QString all = whole();
  const int start = bxk::unitsAtCharacter(all, startOffset);
  const int end =
      endOffset < 0 ? static_cast<int>(all.size()) : bxk::unitsAtCharacter(all, endOffset);
  return start < end ? all.mid(start, end - start) : QString();
}

std::pair<int, int> BXKTextViewAccessible::lineAt(int at) const {
  QTextDocument& document = *view().document();
  const QTextBlock block = document.findBlock(at);
  if (!block.isValid()) return {at, at};
  // Lays the block out if the view has not drawn it yet.
  document.documentLayout()->blockBoundingRect(block);
  const int textEnd = block.position() + block.length() - 1;
  const int end = block.next().isValid() ? textEnd + 1 : textEnd;
  const QTextLayout* const layout = block.layout();
  const QTextLine line = layout ? layout->lineForTextPosition(at - block.position()) : QTextLine();
  if (!line.isValid()) return {block.position(), end};
  const int start = block.position() + line.textStart();
  if (line.lineNumber() == layout->lineCount() - 1) return {start, end};
  return {start, start + line.textLength()};
}

QString BXKTextViewAccessible::lineBeside(Side side, int units, int* start, int* end) const {
  const int size = static_cast<int>(whole().size());
  std::pair<int, int> line = lineAt(std::clamp(units, 0, size));
  if (side == Side::before) {
    if (line.first <= 0) return QString();
    line = lineAt(line.first - 1);
  } else if (side == Side::after) {
    if (line.second >= size) return QString();
    line = lineAt(line.second);
  }
  *start = line.first;
  *end = line.second;
  return whole().mid(line.first, line.second - line.first);
}

// Lines as drawn; the other boundaries are Qt's own, found in the UTF-16
// text. Either is told in characters.
QString BXKTextViewAccessible::textBeside(Side side, int offset,
                                          QAccessible::TextBoundaryType boundaryType,
                                          int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = -1;
  // -2 is the caret, -1 the end.
  const int units = offset == -2 ? view().textCursor().position()
                    : offset < 0 ? static_cast<int>(whole().size())
                                 : unitsOf(offset);
  int start = -1;
  int end = -1;
  QString found;
  if (boundaryType == QAccessible::LineBoundary) {
    found = lineBeside(side, units, &start, &end);
  } else if (side == Side::before) {
    found = QAccessibleTextInterface::textBeforeOffset(units, boundaryType, &start, &end);
  } else if (side == Side::at) {
    found = QAccessibleTextInterface::textAtOffset(units, boundaryType, &start, &end);
  } else {
    found = QAccessibleTextInterface::textAfterOffset(units, boundaryType, &start, &end);
  }
  if (start >= 0) *startOffset = charactersOf(start);
  if (end >= 0) *endOffset = charactersOf(end);
  return found;
}

QString BXKTextViewAccessible::textBeforeOffset(int offset,
                                                QAccessible::TextBoundaryType boundaryType,
                                                int* startOffset, int* endOffset) const {
  return textBeside(Side::before, offset, boundaryType, startOffset, endOffset);
}

QString BXKTextViewAccessible::textAfterOffset(int offset,
                                               QAccessible::TextBoundaryType boundaryType,
                                               int* startOffset, int* endOffset) const {
  return textBeside(Side::after, offset, boundaryType, startOffset, endOffset);
}

QString BXKTextViewAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const {
  return textBeside(Side::at, offset, boundaryType, startOffset, endOffset);
}

int BXKTextViewAccessible::characterCount() const {
  const QString all = whole();
  return bxk::charactersBeforeUnit(all, static_cast<int>(all.size()));
}

QRect BXKTextViewAccessible::characterRect(int offset) const {
  const QString all = whole();
  const int at = bxk::unitsAtCharacter(all, offset);
  if (offset < 0 || at >= all.size()) return QRect();
  QTextCursor cursor(view().document());
  cursor.setPosition(at);
  const QRect here = view().cursorRect(cursor);
  cursor.setPosition(bxk::unitsAtCharacter(all, offset + 1));
  const QRect next = view().cursorRect(cursor);
  const int width =
      next.top() == here.top() && next.x() > here.x()
          ? next.x() - here.x()
          : QFontMetrics(view().font()).horizontalAdvance(all.mid(at, cursor.position() - at));
  return QRect(view().viewport()->mapToGlobal(here.topLeft()), QSize(width, here.height()));
}

int BXKTextViewAccessible::offsetAtPoint(const QPoint& point) const {
  const QPoint inside = view().viewport()->mapFromGlobal(point);
  if (!view().viewport()->rect().contains(inside)) return -1;
  return charactersOf(view().cursorForPosition(inside).position());
}

void BXKTextViewAccessible::scrollToSubstring(int startIndex, int endIndex) {
  QTextCursor cursor(view().document());
  cursor.setPosition(unitsOf(endIndex));
  view().setTextCursor(cursor);
  view().ensureCursorVisible();
  cursor.setPosition(unitsOf(startIndex));
  view().setTextCursor(cursor);
  view().ensureCursorVisible();
}

std::pair<int, int> BXKTextViewAccessible::styleRunAt(int at) const {
  // Where each style starts; a line break, and an empty line, go with the
  // text before them.
  std::vector<std::pair<int, QTextCharFormat>> starts;
  for (QTextBlock block = view().document()->begin(); block.isValid(); block = block.next()) {
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
      const QTextCharFormat format = fragment.fragment().charFormat();
      if (starts.empty() || starts.back().second != format) {
        starts.emplace_back(starts.empty() ? 0 : fragment.fragment().position(), format);
      }
    }
  }
  int start = 0;
  int end = static_cast<int>(whole().size());
  for (const auto& [from, format] : starts) {
    if (from <= at) start = from;
    if (from > at) {
      end = from;
      break;
    }
  }
  return {start, end};
}

// Runs without attributes of their own, one per style.
QString BXKTextViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
  const int count = characterCount();
  if (offset < 0 || offset > count) {
    *startOffset = *endOffset = -1;
    return QString();
  }
  const auto [start, end] = styleRunAt(unitsOf(offset));
  *startOffset = charactersOf(start);
  *endOffset = charactersOf(end);
  return QString();
}

void BXKTextViewAccessible::deleteText(int startOffset, int endOffset) {
  replaceText(startOffset, endOffset, QString());
}

void BXKTextViewAccessible::insertText(int offset, const QString& text) {
  replaceText(offset, offset, text);
}

// As typing would, and heard as the user's edit.
void BXKTextViewAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
  if (view().isReadOnly()) return;
  const int start = unitsOf(startOffset);
  view().insertText(text, start, std::max(0, unitsOf(endOffset) - start));
}
