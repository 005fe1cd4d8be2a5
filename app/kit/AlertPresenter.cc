#include "app/kit/AlertPresenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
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

}  // namespace

void AlertPresenter::present(const QString& message) {
  if (const Recorder& recorder = recorderSlot()) {
    recorder(message);
    return;
  }
  QMessageBox box(QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  box.setText(message);
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

AlertPresenter::Recorder AlertPresenter::setRecorder(Recorder recorder) {
  return std::exchange(recorderSlot(), std::move(recorder));
}

bool AlertPresenter::confirm(const QString& message, const QString& confirmTitle,
                             const QString& cancelTitle, DefaultButton defaultButton) {
  if (const Chooser& chooser = chooserSlot()) return chooser(message);
  QMessageBox box(QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  box.setText(message);
  QPushButton* const confirmButton =
      box.addButton(bxk::literalTitle(confirmTitle), QMessageBox::AcceptRole);
  QPushButton* const cancelButton =
      box.addButton(bxk::literalTitle(cancelTitle), QMessageBox::RejectRole);
  box.setDefaultButton(defaultButton == DefaultButton::Cancel ? cancelButton : confirmButton);
  box.exec();
  return box.clickedButton() == confirmButton;
}

AlertPresenter::Chooser AlertPresenter::setChooser(Chooser chooser) {
  return std::exchange(chooserSlot(), std::move(chooser));
}
