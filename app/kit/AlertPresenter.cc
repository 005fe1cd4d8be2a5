#include "app/kit/AlertPresenter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "app/kit/Additions/StringAddition.h"

namespace {

AlertPresenter::Recorder& recorderSlot() {
  static AlertPresenter::Recorder recorder;
  return recorder;
}

AlertPresenter::Chooser& chooserSlot() {
  static AlertPresenter::Chooser chooser;
  return chooser;
}

QString windowTitle(const QString& title) {
  return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

// Where the window manager lets a program place its windows (X11, with a
// window manager or none); a Wayland compositor places them itself.
void placeNear(QMessageBox& box, const QRect& near) {
  constexpr int kGap = 4;
  if (near.isNull()) return;
  box.adjustSize();
  const QScreen* const screen = QGuiApplication::screenAt(near.center());
  const QRect room = (screen ? screen : box.screen())->availableGeometry();
  QRect frame(QPoint(near.left(), near.bottom() + kGap), box.frameGeometry().size());
  if (frame.bottom() > room.bottom()) frame.moveBottom(near.top() - kGap);
  frame.moveLeft(std::clamp(frame.left(), room.left(),
                            std::max(room.left(), room.right() - frame.width() + 1)));
  frame.moveTop(std::clamp(frame.top(), room.top(),
                           std::max(room.top(), room.bottom() - frame.height() + 1)));
  box.move(frame.topLeft());
}

// Without a window manager nothing gives a new window the keyboard, nor the
// window below it once it closes: the alert takes it as it shows, and the
// window of what had it gets it back, which puts it on that control again.
void runTakingTheKeyboard(QMessageBox& box) {
  const QPointer<QWidget> had = QApplication::focusWidget();
  QTimer::singleShot(0, &box, [&box] { box.activateWindow(); });
  box.exec();
  if (had && had->isVisible()) had->window()->activateWindow();
}

}  // namespace

void AlertPresenter::present(const QString& message) {
  if (const Recorder& recorder = recorderSlot()) {
    recorder(message);
    return;
  }
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(windowTitle(QString()));
  box.setTextFormat(Qt::PlainText);
  box.setText(message);
  box.setStandardButtons(QMessageBox::Ok);
  runTakingTheKeyboard(box);
}

AlertPresenter::Recorder AlertPresenter::setRecorder(Recorder recorder) {
  return std::exchange(recorderSlot(), std::move(recorder));
}

bool AlertPresenter::confirm(const QString& message, const QString& confirmTitle,
                             const QString& cancelTitle, DefaultButton defaultButton,
                             const QString& title, const QRect& near) {
  if (const Chooser& chooser = chooserSlot()) return chooser(message);
  const std::unique_ptr<QMessageBox> box = question(
      message, confirmTitle, cancelTitle, defaultButton, title, QApplication::activeWindow());
  placeNear(*box, near);
  runTakingTheKeyboard(*box);
  return box->clickedButton() && box->buttonRole(box->clickedButton()) == QMessageBox::AcceptRole;
}

std::unique_ptr<QMessageBox> AlertPresenter::question(const QString& message,
                                                      const QString& confirmTitle,
                                                      const QString& cancelTitle,
                                                      DefaultButton defaultButton,
                                                      const QString& title, QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(parent);
  box->setWindowTitle(windowTitle(title));
  box->setTextFormat(Qt::PlainText);
  box->setText(message);
  QPushButton* const confirmButton =
      box->addButton(bxk::literalTitle(confirmTitle), QMessageBox::AcceptRole);
  QPushButton* const cancelButton =
      box->addButton(bxk::literalTitle(cancelTitle), QMessageBox::RejectRole);
  box->setDefaultButton(defaultButton == DefaultButton::Cancel ? cancelButton : confirmButton);
  return box;
}

AlertPresenter::Chooser AlertPresenter::setChooser(Chooser chooser) {
  return std::exchange(chooserSlot(), std::move(chooser));
}
