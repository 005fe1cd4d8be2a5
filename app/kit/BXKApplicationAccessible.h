#ifndef BRIXO_APP_KIT_BXK_APPLICATION_ACCESSIBLE_H_
#define BRIXO_APP_KIT_BXK_APPLICATION_ACCESSIBLE_H_

#include <QAccessibleObject>
#include <QObjectList>

// The application's root in the accessibility tree: its windows, and the
// popups while they are shown (pickers and popovers are whole screens here,
// not menus that announce themselves).
class BXKApplicationAccessible : public QAccessibleApplication {
 public:
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;

 private:
  static QObjectList shownPopups();
};

#endif  // BRIXO_APP_KIT_BXK_APPLICATION_ACCESSIBLE_H_
