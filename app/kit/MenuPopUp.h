#ifndef BRIXO_APP_KIT_MENU_POP_UP_H_
#define BRIXO_APP_KIT_MENU_POP_UP_H_

#include <QPoint>
#include <memory>

class QMenu;
class QWidget;

namespace bxk {

// Pops `menu` up at `at` (global) for `button`, which opened it. The menu is
// named as the button, and its first entry is the active one: a screen
// reader says the menu and the entry as it opens, and the arrows start
// there. It goes as it closes.
void popUpMenu(std::unique_ptr<QMenu> menu, const QWidget& button, const QPoint& at);

}  // namespace bxk

#endif  // BRIXO_APP_KIT_MENU_POP_UP_H_
