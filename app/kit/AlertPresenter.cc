#include "app/kit/AlertPresenter.h"

#include <QApplication>
#include <QMessageBox>
#include <utility>

namespace {

AlertPresenter::Recorder& recorderSlot() {
  static AlertPresenter::Recorder recorder;
  return recorder;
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
