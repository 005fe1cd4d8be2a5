#include "tests/app/support/shown_menu.h"

#include <QApplication>
#include <QMenu>

namespace brixo::test {

QMenu* ShownMenu() {
  for (QWidget* const widget : QApplication::allWidgets()) {
    auto* const menu = qobject_cast<QMenu*>(widget);
    if (menu && menu->isVisible()) return menu;
  }
  return nullptr;
}

}  // namespace brixo::test
