/*
 * Answers a modal message box from inside the event loop that the box itself runs, and returns
 * what it showed.
 */
#include "tests/app/support/modal_alert.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "tests/app/support/app_test.h"

namespace brixo::test {
namespace {

QMessageBox* activeMessageBox() {
  return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

}  // namespace

ShownAlert DismissModalAlert(const std::function<void()>& show) {
  ShownAlert shown;
  // Queued before show(), which blocks while the box is up; the timer fires in the box's own loop.
  QTimer::singleShot(0, [&shown] {
    ASSERT_TRUE(WaitFor([] { return activeMessageBox() != nullptr; }));
    QMessageBox* const box = activeMessageBox();
    // Copied before accept() closes the box.
    shown = {box->text(), box->textFormat(), box->buttons().size()};
    box->accept();
  });
  show();
  return shown;
}

}  // namespace brixo::test
