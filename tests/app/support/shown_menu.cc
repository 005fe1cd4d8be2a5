/*
 * Finds the open menu and reads its entries as a user sees them.
 */
#include "tests/app/support/shown_menu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace brixo::test {

QMenu* ShownMenu() {
  // Top-level widgets alone would miss a menu drawn inside a window.
  for (QWidget* const widget : QApplication::allWidgets()) {
    auto* const menu = qobject_cast<QMenu*>(widget);
    if (menu && menu->isVisible()) return menu;
  }
  return nullptr;
}

QString EntryTitle(const QAction& entry) {
  return entry.text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
}

}  // namespace brixo::test
