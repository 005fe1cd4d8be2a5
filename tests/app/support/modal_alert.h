#ifndef BRIXO_TESTS_APP_SUPPORT_MODAL_ALERT_H_
#define BRIXO_TESTS_APP_SUPPORT_MODAL_ALERT_H_

#include <QString>
#include <QtGlobal>
#include <functional>

namespace brixo::test {

// What a modal message box showed.
struct ShownAlert {
  QString text;
  Qt::TextFormat format = Qt::AutoText;
  qsizetype buttons = -1;
};

// Runs `show`, which opens a modal message box and returns once it is
// dismissed; reads the box from inside its loop and accepts it.
ShownAlert DismissModalAlert(const std::function<void()>& show);

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_MODAL_ALERT_H_
