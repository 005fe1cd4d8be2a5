#ifndef BRIXO_APP_KIT_RETURN_PRESSES_BUTTONS_H_
#define BRIXO_APP_KIT_RETURN_PRESSES_BUTTONS_H_

#include <QObject>

// Return and Enter press the focused push or tool button as Space does, in
// every window: Qt's push buttons take them only as a dialog's default.
class ReturnPressesButtons : public QObject {
  Q_OBJECT

 public:
  ReturnPressesButtons();
  ~ReturnPressesButtons() override;
  ReturnPressesButtons(const ReturnPressesButtons&) = delete;
  ReturnPressesButtons& operator=(const ReturnPressesButtons&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

#endif  // BRIXO_APP_KIT_RETURN_PRESSES_BUTTONS_H_
