/*
 * Answers accessibility queries about a table from the row widgets it has at the moment of asking.
 * Counting children, fetching one and finding its index read the same list, so an index is a place
 * in that list, not a table row number. Nothing is cached here, so an index kept while rows come
 * and go may name another row.
 */
#include "app/kit/Views/BXKTableViewAccessible.h"

#include <algorithm>

#include "app/kit/ShownPart.h"
#include "app/kit/Views/BXKTableView.h"

BXKTableViewAccessible::BXKTableViewAccessible(BXKTableView* table)
    : QAccessibleWidget(table, QAccessible::List) {}

BXKTableView& BXKTableViewAccessible::table() const {
  return *static_cast<BXKTableView*>(widget());
}

QString BXKTableViewAccessible::text(QAccessible::Text type) const {
  if (type != QAccessible::Name || !widget()->accessibleName().isEmpty()) {
    return QAccessibleWidget::text(type);
  }
  // The walk starts at the parent, so the nearest ancestor with a title wins.
  for (const QWidget* screen = widget()->parentWidget(); screen; screen = screen->parentWidget()) {
    if (!screen->windowTitle().isEmpty()) return screen->windowTitle();
  }
  return QString();
}

int BXKTableViewAccessible::childCount() const {
  return static_cast<int>(table().rowViews().size());
}

QAccessibleInterface* BXKTableViewAccessible::child(int index) const {
  const std::vector<BXKTableRowView*> rows = table().rowViews();
  if (index < 0 || index >= static_cast<int>(rows.size())) return nullptr;
  return QAccessible::queryAccessibleInterface(rows[static_cast<size_t>(index)]);
}

int BXKTableViewAccessible::indexOfChild(const QAccessibleInterface* child) const {
  if (!child) return -1;
  const std::vector<BXKTableRowView*> rows = table().rowViews();
  // Matches the widget behind the interface; an object that is no current row gives -1.
  const auto found = std::find(rows.begin(), rows.end(), child->object());
  return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
}

QAccessibleInterface* BXKTableViewAccessible::focusChild() const {
  // The active row counts even when the table lacks focus. If it has no widget, the current row is
  // tried, but only while the table has focus.
  if (table().activeRow() >= 0) {
    BXKTableRowView* const active = table().rowViewAtRow(table().activeRow(), false);
    if (active) return QAccessible::queryAccessibleInterface(active);
  }
  if (!table().hasFocus()) return nullptr;
  BXKTableRowView* const current = table().rowViewAtRow(table().currentRow(), false);
  return current ? QAccessible::queryAccessibleInterface(current) : nullptr;
}

QRect BXKTableViewAccessible::rect() const {
  const QRect shown = bxk::shownPart(table());
  // With no visible part, the widget's own rectangle is reported instead of an empty one.
  return shown.isEmpty() ? QAccessibleWidget::rect() : shown;
}

QAccessible::State BXKTableViewAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.offscreen = bxk::drawnNowhere(table());
  return state;
}
