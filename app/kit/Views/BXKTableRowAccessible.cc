#include "app/kit/Views/BXKTableRowAccessible.h"

#include <QStringList>

#include "app/kit/Views/BXKTableRowView.h"
#include "app/kit/Views/BXKTableView.h"

namespace {

// The static texts shown inside `widget`, depth first in the order they were made.
void collectTexts(const QWidget& widget, const QWidget& row, QStringList& texts) {
  for (QObject* const object : widget.children()) {
    auto* const child = qobject_cast<QWidget*>(object);
    if (!child || child->isWindow() || !child->isVisibleTo(&row)) continue;
    QAccessibleInterface* const face = QAccessible::queryAccessibleInterface(child);
    if (face && face->role() == QAccessible::StaticText) {
      const QString text = face->text(QAccessible::Name).simplified();
      if (!text.isEmpty()) texts.append(text);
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
  QWidget* const viewport = row().parentWidget();
  return viewport ? qobject_cast<BXKTableView*>(viewport->parentWidget()) : nullptr;
}

QAccessibleInterface* BXKTableRowAccessible::parent() const {
  if (BXKTableView* const list = table()) return QAccessible::queryAccessibleInterface(list);
  return QAccessibleWidget::parent();
}

QString BXKTableRowAccessible::text(QAccessible::Text type) const {
  if (type != QAccessible::Name || !row().accessibleName().isEmpty()) {
    return QAccessibleWidget::text(type);
  }
  return shownTexts();
}

QString BXKTableRowAccessible::shownTexts() const {
  QStringList texts;
  collectTexts(row(), row(), texts);
  return texts.join(QStringLiteral(", "));
}

QAccessible::State BXKTableRowAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.selectable = true;
  state.selected = row().isSelected();
  BXKTableView* const list = table();
  state.focusable = list && list->focusPolicy() != Qt::NoFocus;
  state.focused =
      list && list->hasFocus() && list->rowViewAtRow(list->currentRow(), false) == &row();
  return state;
}
