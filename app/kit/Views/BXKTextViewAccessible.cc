/*
 * Gives assistive technology the text, caret, selection, drawn lines, character places and style
 * runs of a text view. Positions inside are UTF-16 units of the document, while the geometry calls
 * take and return character offsets and convert them against the current text. Reading goes
 * straight to the view's document and cursor, with no copy kept between calls. Changes of text go
 * through the view's insertText, which marks them as the user's edit, and are dropped when the
 * view is read-only.
 */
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
    : BXKCharacterTextAccessible(view) {}

BXKTextView& BXKTextViewAccessible::view() const { return *static_cast<BXKTextView*>(widget()); }

// A document position is the index of its character in the plain text.
QString BXKTextViewAccessible::readable() const { return view().document()->toPlainText(); }

QString BXKTextViewAccessible::text(QAccessible::Text type) const {
  if (type == QAccessible::Value) return readable();
  return QAccessibleWidget::text(type);
}

void BXKTextViewAccessible::setText(QAccessible::Text type, const QString& text) {
  if (type != QAccessible::Value) {
    QAccessibleWidget::setText(type, text);
    return;
  }
  // Replaces everything from 0 to the end of the current text, so the text delegate hears one
  // replacement as it would hear typing.
  if (!view().isReadOnly()) view().insertText(text, 0, static_cast<int>(readable().size()));
}

QAccessible::State BXKTextViewAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.editable = !view().isReadOnly();
  state.readOnly = view().isReadOnly();
  state.multiLine = true;
  state.selectableText = true;
  return state;
}

int BXKTextViewAccessible::caretUnits() const { return view().textCursor().position(); }

void BXKTextViewAccessible::placeCaret(int units) {
  // A new cursor has no selection, so placing the caret also drops whatever was selected.
  QTextCursor cursor(view().document());
  cursor.setPosition(units);
  view().setTextCursor(cursor);
}

std::pair<int, int> BXKTextViewAccessible::selectedUnits() const {
  const QTextCursor cursor = view().textCursor();
  return {cursor.selectionStart(), cursor.selectionEnd()};
}

void BXKTextViewAccessible::selectUnits(int start, int end) {
  QTextCursor cursor(view().document());
  // The anchor stays at start and the caret lands on end, so the selection extends from there.
  cursor.setPosition(start);
  cursor.setPosition(end, QTextCursor::KeepAnchor);
  view().setTextCursor(cursor);
}

void BXKTextViewAccessible::clearSelection() {
  QTextCursor cursor = view().textCursor();
  cursor.clearSelection();
  view().setTextCursor(cursor);
}

// As typing would, and heard as the user's edit.
void BXKTextViewAccessible::replaceUnits(int start, int length, const QString& text) {
  if (!view().isReadOnly()) view().insertText(text, start, length);
}

std::pair<int, int> BXKTextViewAccessible::lineAt(int at) const {
  QTextDocument& document = *view().document();
  const QTextBlock block = document.findBlock(at);
  if (!block.isValid()) return {at, at};
  // Lays the block out if the view has not drawn it yet.
  document.documentLayout()->blockBoundingRect(block);
  // A block's length counts its separator. For "ab", a break and "cd", the first block has
  // position 0 and length 3, so textEnd is 2 and end is 3. The last block has no break to take in
  // and ends at 5.
  const int textEnd = block.position() + block.length() - 1;
  const int end = block.next().isValid() ? textEnd + 1 : textEnd;
  const QTextLayout* const layout = block.layout();
  const QTextLine line = layout ? layout->lineForTextPosition(at - block.position()) : QTextLine();
  // Without a laid-out line at this position, the whole block stands in for the line.
  if (!line.isValid()) return {block.position(), end};
  const int start = block.position() + line.textStart();
  // Only the last drawn line of a block reaches over the break; a wrapped line ends where its own
  // text does.
  if (line.lineNumber() == layout->lineCount() - 1) return {start, end};
  return {start, start + line.textLength()};
}

QString BXKTextViewAccessible::lineBeside(Side side, int units, int* start, int* end) const {
  const QString whole = readable();
  const int size = static_cast<int>(whole.size());
  std::pair<int, int> line = lineAt(std::clamp(units, 0, size));
  if (side == Side::before) {
    // At the first line there is nothing before: the result is empty and start and end are left
    // untouched.
    if (line.first <= 0) return QString();
    // Lines meet without gaps, so the unit before a line's start lies in the line above and its
    // end is the start of the line below. With "ab", a break and "cd", position 4 is in [3, 5);
    // the line before is found at 2 and is [0, 3).
    line = lineAt(line.first - 1);
  } else if (side == Side::after) {
    if (line.second >= size) return QString();
    line = lineAt(line.second);
  }
  *start = line.first;
  *end = line.second;
  return whole.mid(line.first, line.second - line.first);
}

// Lines as drawn; the other boundaries are Qt's own.
QString BXKTextViewAccessible::textBesideUnits(Side side, int units,
                                               QAccessible::TextBoundaryType boundaryType,
                                               int* start, int* end) const {
  if (boundaryType == QAccessible::LineBoundary) return lineBeside(side, units, start, end);
  return BXKCharacterTextAccessible::textBesideUnits(side, units, boundaryType, start, end);
}

QRect BXKTextViewAccessible::characterRect(int offset) const {
  const QString all = readable();
  const int at = bxk::unitsAtCharacter(all, offset);
  // The end of the text is a caret position but holds no character, so it has no rectangle.
  if (offset < 0 || at >= all.size()) return QRect();
  QTextCursor cursor(view().document());
  cursor.setPosition(at);
  const QRect here = view().cursorRect(cursor);
  cursor.setPosition(bxk::unitsAtCharacter(all, offset + 1));
  const QRect next = view().cursorRect(cursor);
  // The distance to the next caret position is the width only if that lies further right on the
  // same line. At a wrap or a line break it does not, and the font's advance is used, over both
  // units of a surrogate pair.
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
  const QString whole = readable();
  QTextCursor cursor(view().document());
  // The end is shown first and the start last, so the start wins if both do not fit. The caret is
  // left at the start.
  cursor.setPosition(bxk::unitsAtCharacter(whole, endIndex));
  view().setTextCursor(cursor);
  view().ensureCursorVisible();
  cursor.setPosition(bxk::unitsAtCharacter(whole, startIndex));
  view().setTextCursor(cursor);
  view().ensureCursorVisible();
}

std::pair<int, int> BXKTextViewAccessible::styleRunAt(int units) const {
  // Where each style starts; a line break, and an empty line, go with the
  // text before them.
  std::vector<std::pair<int, QTextCharFormat>> starts;
  for (QTextBlock block = view().document()->begin(); block.isValid(); block = block.next()) {
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
      const QTextCharFormat format = fragment.fragment().charFormat();
      if (starts.empty() || starts.back().second != format) {
        // The first run is pinned to 0 so that empty lines ahead of the first fragment belong to
        // it. Neighbouring fragments of equal format add no entry and so merge.
        starts.emplace_back(starts.empty() ? 0 : fragment.fragment().position(), format);
      }
    }
  }
  int start = 0;
  int end = static_cast<int>(readable().size());
  // The run begins at the last start not beyond units and ends at the next one. With starts 0 and
  // 3 in a text of 5, position 1 gives [0, 3) and position 4 gives [3, 5).
  for (const auto& [from, format] : starts) {
    if (from <= units) start = from;
    if (from > units) {
      end = from;
      break;
    }
  }
  return {start, end};
}
