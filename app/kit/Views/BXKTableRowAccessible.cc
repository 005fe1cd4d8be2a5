/*
 * Describes a table row to assistive tools by reading its child widgets and asking its table. For
 * a name, shownTexts has collectTexts walk the widget tree, with staticText deciding which widgets
 * speak, then sorts the finds by place and joins them. State combines the row's own selection with
 * the table's active and current rows. Nothing is cached, so each query reflects the widgets as
 * they are.
 */
#include "app/kit/Views/BXKTableRowAccessible.h"

#include <QLabel>
#include <QPoint>
#include <QStringList>
#include <QTextDocumentFragment>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "app/kit/ShownPart.h"
#include "app/kit/Views/BXKTableRowView.h"
#include "app/kit/Views/BXKTableView.h"

namespace {

struct ShownText {
  QPoint place;
  QString text;
};

// What a label says: its accessible name, else the text it shows, as plain
// text.
QString labelText(const QLabel& label) {
  if (!label.accessibleName().isEmpty()) return label.accessibleName();
  const Qt::TextFormat format = label.textFormat();
  // Markup is reduced to its words, so "<b>Done</b>" reads as "Done". AutoText is converted only
  // when the text looks like rich text.
  if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(label.text()))) {
    return QTextDocumentFragment::fromHtml(label.text()).toPlainText();
  }
  return label.text();
}

// What a static text of the row says; none for any other view. A row's
// labels are read only as part of the row.
std::optional<QString> staticText(QWidget& child) {
  if (const auto* const label = qobject_cast<const QLabel*>(&child)) return labelText(*label);
  QAccessibleInterface* const face = QAccessible::queryAccessibleInterface(&child);
  if (face && face->role() == QAccessible::StaticText) return face->text(QAccessible::Name);
  return std::nullopt;
}

// The static texts shown inside `widget` with their places in the row.
void collectTexts(const QWidget& widget, const QWidget& row, std::vector<ShownText>& texts) {
  for (QObject* const object : widget.children()) {
    auto* const child = qobject_cast<QWidget*>(object);
    // Visibility is judged relative to the row, so a row that is itself hidden still has a name.
    // Child windows are not part of the row's content.
    if (!child || child->isWindow() || !child->isVisibleTo(&row)) continue;
    if (const std::optional<QString> said = staticText(*child)) {
      // Line breaks and runs of spaces become single spaces, and blank texts are dropped so they
      // leave no stray separators.
      const QString text = said->simplified();
      if (!text.isEmpty()) texts.push_back({child->mapTo(&row, QPoint(0, 0)), text});
      // A widget that speaks is not searched further, even if its text was empty, so nothing
      // inside it is read a second time.
      continue;
    }
    collectTexts(*child, row, texts);
  }
}

}  // namespace

BXKTableRowAccessible::BXKTableRowAccessible(BXKTableRowView* row)
    : QAccessibleWidget(row, QAccessible::ListItem) {}

BXKTableRowView& BXKTableRowAccessible::row() const {
  return *static_cast<BXKTableRowView*>(widget());
}

BXKTableView* BXKTableRowAccessible::table() const {
  // The row is expected to be a child of the table's viewport, hence two steps up; a row placed
  // elsewhere has no table.
  QWidget* const viewport = row().parentWidget();
  return viewport ? qobject_cast<BXKTableView*>(viewport->parentWidget()) : nullptr;
}

QAccessibleInterface* BXKTableRowAccessible::parent() const {
  // Names the table itself as parent, leaving the viewport out of the accessible tree.
  if (BXKTableView* const list = table()) return QAccessible::queryAccessibleInterface(list);
  return QAccessibleWidget::parent();
}

QString BXKTableRowAccessible::text(QAccessible::Text type) const {
  if (type != QAccessible::Name || !row().accessibleName().isEmpty()) {
    return QAccessibleWidget::text(type);
  }
  return shownTexts();
}

// In reading order, top to bottom and left to right, whatever order the
// views were made in.
QString BXKTableRowAccessible::shownTexts() const {
  std::vector<ShownText> shown;
  collectTexts(row(), row(), shown);
  std::stable_sort(shown.begin(), shown.end(), [](const ShownText& a, const ShownText& b) {
    // The y position decides and x breaks ties: texts at (80, 4), (10, 20) and (10, 4) are read as
    // (10, 4), (80, 4), (10, 20). Equal places keep the order of the walk.
    return std::pair(a.place.y(), a.place.x()) < std::pair(b.place.y(), b.place.x());
  });
  QStringList texts;
  for (const ShownText& each : shown) texts.append(each.text);
  return texts.join(QStringLiteral(", "));
}

QAccessible::State BXKTableRowAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  BXKTableView* const list = table();
  // Without a table or an active row this is false, and selection then rests on the row alone.
  const bool active =
      list && list->activeRow() >= 0 && list->rowViewAtRow(list->activeRow(), false) == &row();
  state.offscreen = bxk::drawnNowhere(row());
  state.selectable = true;
  state.selected = row().isSelected() || active;
  // An active row counts as focusable and focused even when the table takes no keyboard focus;
  // otherwise the table must have the focus and this must be its current row.
  state.focusable = active || (list && list->focusPolicy() != Qt::NoFocus);
  state.focused = active || (list && list->hasFocus() &&
                             list->rowViewAtRow(list->currentRow(), false) == &row());
  return state;
}
