/*
 * Shows a menu at a point without blocking, gives its lifetime over to Qt and preselects the first
 * entry that can be chosen.
 */
#include "app/kit/MenuPopUp.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace bxk {

void popUpMenu(std::unique_ptr<QMenu> menu, const QWidget& button, const QPoint& at) {
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setWindowTitle(button.accessibleName());
  // WA_DeleteOnClose deletes the menu from here on.
  QMenu* const shown = menu.release();
  shown->popup(at);
  for (QAction* const action : shown->actions()) {
    if (action->isSeparator() || !action->isEnabled() || !action->isVisible()) continue;
    shown->setActiveAction(action);
    break;
  }
}

}  // namespace bxk
