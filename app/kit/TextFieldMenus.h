#ifndef BRIXO_APP_KIT_TEXT_FIELD_MENUS_H_
#define BRIXO_APP_KIT_TEXT_FIELD_MENUS_H_

#include <QObject>

class QContextMenuEvent;
class QWidget;

// Every text field's standard menu (cut, copy, paste, select all...), one
// line or more, opens drawn inside its window as the menus of buttons do:
// as a popup window of its own a compositor refuses it its grab when the
// Menu key that opened it is already up (Wayland). It opens at the pointer
// for a right click and at the caret for the Menu key or Shift+F10, and
// gives the keyboard back to its field as it closes. The message input
// opens its own the same way.
class TextFieldMenus : public QObject {
  Q_OBJECT

 public:
  TextFieldMenus();
  ~TextFieldMenus() override;
  TextFieldMenus(const TextFieldMenus&) = delete;
  TextFieldMenus& operator=(const TextFieldMenus&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static void openMenu(QWidget& field, const QContextMenuEvent& event);
};

#endif  // BRIXO_APP_KIT_TEXT_FIELD_MENUS_H_
