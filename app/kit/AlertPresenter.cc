#include "app/kit/AlertPresenter.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "app/kit/Additions/StringAddition.h"
#include "app/kit/BXKUtils.h"
#include "app/kit/FrameBeside.h"
#include "app/kit/ViewController/DrawnWindowTitle.h"
#include "app/kit/ViewController/InWindowDialog.h"
#include "app/kit/WindowManagerCheck.h"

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

// The size of `box` with the frame a window manager puts round it. That
// frame is known only once the box shows: until then, the one its window
// wears, which the same manager drew, or, while that one is not framed yet or
// no window of the program is active, any shown window it framed (none
// without a manager).
bool wearsAFrame(const QWidget* window) {
  return window && window->isVisible() && window->frameGeometry() != window->geometry();
}

QSize framedSize(const QMessageBox& box) {
  const QWidget* window = box.parentWidget() ? box.parentWidget()->window() : nullptr;
  if (!wearsAFrame(window)) {
    const QWidgetList windows = QApplication::topLevelWidgets();
    const auto found = std::find_if(windows.begin(), windows.end(), wearsAFrame);
    window = found != windows.end() ? *found : nullptr;
  }
  const QSize frame = window ? window->frameGeometry().size() - window->size() : QSize(0, 0);
  return box.size() + frame.expandedTo(QSize(0, 0));
}

// Where the program places its windows (X11, with a window manager or
// none): the whole frame beside `near`, a title bar over it would hide it.
void placeNear(QMessageBox& box, const QRect& near) {
  if (near.isNull()) return;
  box.adjustSize();
  const QScreen* const screen = QGuiApplication::screenAt(near.center());
  const QRect room = (screen ? screen : box.screen())->availableGeometry();
  box.move(bxk::frameBeside(near, framedSize(box), room).topLeft());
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

// A compositor opens a window of its own wherever it likes, and titles it
// only where it draws decorations: drawn inside the window it is about.
void runInWindow(QMessageBox& box, QWidget& host, const QRect& near) {
  QEventLoop answered;
  QObject::connect(&box, &QDialog::finished, &answered, &QEventLoop::quit);
  InWindowDialog shown(box, host);
  shown.present(near, box.defaultButton());
  answered.exec(QEventLoop::DialogExec);
}

// Asks or tells in sight, titled, beside `near` where it is given.
void showUntilAnswered(QMessageBox& box, const QRect& near) {
  if (QWidget* const host = box.parentWidget(); host && BXKUtils::isWaylandSession()) {
    runInWindow(box, *host, near);
    return;
  }
  if (bxk::noWindowManager()) DrawnWindowTitle::addTo(box);
  placeNear(box, near);
  runTakingTheKeyboard(box);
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
  showUntilAnswered(box, QRect());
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
  showUntilAnswered(*box, near);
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
