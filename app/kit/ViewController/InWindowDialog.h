#ifndef BRIXO_APP_KIT_VIEW_CONTROLLER_IN_WINDOW_DIALOG_H_
#define BRIXO_APP_KIT_VIEW_CONTROLLER_IN_WINDOW_DIALOG_H_

#include <QObject>
#include <QPointer>
#include <QRect>
#include <Qt>
#include <memory>

class InWindowSheet;
class QDialog;
class QWidget;

// A dialog drawn inside a window of the program, where the program cannot
// place a window of its own (Wayland): the panel of an InWindowSheet holds
// it under its title, the rest of the window dimmed, and takes the size it
// asks for. The dialog keeps its owner: when it finishes, or this goes
// first, it is handed back to its parent, hidden, and the keyboard goes
// back to the control that had it as the dialog showed.
class InWindowDialog : public QObject {
  Q_OBJECT

 public:
  InWindowDialog(QDialog& dialog, QWidget& hostWindow);
  ~InWindowDialog() override;
  InWindowDialog(const InWindowDialog&) = delete;
  InWindowDialog& operator=(const InWindowDialog&) = delete;

  // Shows the dialog over `hostWindow`: beside `near` (in the screen's
  // coordinates), inside the window, or centred over it. `focus` is the
  // control of the dialog that takes the keyboard, else its first one.
  void present(const QRect& near = QRect(), QWidget* focus = nullptr);
  // Shows `dialog` inside `hostWindow` until it finishes; nothing else
  // holds it meanwhile.
  static void presentUntilFinished(QDialog& dialog, QWidget& hostWindow);

  QWidget* panel() const;

 private:
  void giveBack();

  QPointer<QDialog> dialog_;
  QPointer<QWidget> parent_;
  Qt::WindowFlags flags_;
  QPointer<QWidget> opener_;
  std::unique_ptr<InWindowSheet> sheet_;
};

#endif  // BRIXO_APP_KIT_VIEW_CONTROLLER_IN_WINDOW_DIALOG_H_
