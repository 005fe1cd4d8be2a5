/*
 * Appends the visible popup windows to the children Qt itself reports for the application. Popup
 * indexes follow Qt's own, and the popup list is built anew at each call, so such an index holds
 * only until a window opens or closes.
 */
#include "app/kit/BXKApplicationAccessible.h"

#include <QApplication>
#include <QWidget>

QObjectList BXKApplicationAccessible::shownPopups() {
  QObjectList popups;
  for (QWidget* const window : QApplication::topLevelWidgets()) {
    if (window->windowType() == Qt::Popup && window->isVisible()) popups.append(window);
  }
  return popups;
}

int BXKApplicationAccessible::childCount() const {
  return QAccessibleApplication::childCount() + static_cast<int>(shownPopups().size());
}

QAccessibleInterface* BXKApplicationAccessible::child(int index) const {
  const int windows = QAccessibleApplication::childCount();
  if (index < windows) return QAccessibleApplication::child(index);
  const QObjectList popups = shownPopups();
  // With 2 windows and 1 popup, index 2 is popup 0 and index 3 gives null.
  const qsizetype popup = index - windows;
  return popup < popups.size() ? QAccessible::queryAccessibleInterface(popups.at(popup)) : nullptr;
}

int BXKApplicationAccessible::indexOfChild(const QAccessibleInterface* child) const {
  const int window = QAccessibleApplication::indexOfChild(child);
  if (window >= 0 || !child) return window;
  const auto popup = shownPopups().indexOf(child->object());
  return popup < 0 ? -1 : QAccessibleApplication::childCount() + static_cast<int>(popup);
}
