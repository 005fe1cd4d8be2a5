#ifndef BRIXO_TESTS_APP_SUPPORT_SHOWN_MENU_H_
#define BRIXO_TESTS_APP_SUPPORT_SHOWN_MENU_H_

class QAction;
class QMenu;
class QString;

namespace brixo::test {

// The menu that shows, drawn inside a window or a popup of its own; null
// when none does.
QMenu* ShownMenu();

// What `entry` reads as: its title without the mark of its letter or the
// shortcut shown beside it ("Cu&t\tCtrl+X" reads "Cut").
QString EntryTitle(const QAction& entry);

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_SHOWN_MENU_H_
