#ifndef BRIXO_TESTS_APP_SUPPORT_SHOWN_MENU_H_
#define BRIXO_TESTS_APP_SUPPORT_SHOWN_MENU_H_

class QMenu;

namespace brixo::test {

// The menu that shows, drawn inside a window or a popup of its own; null
// when none does.
QMenu* ShownMenu();

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_SHOWN_MENU_H_
