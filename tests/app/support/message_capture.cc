#include "tests/app/support/message_capture.h"

namespace brixo::test {
namespace {

QStringList& captured() {
  static QStringList messages;
  return messages;
}

void Capture(QtMsgType, const QMessageLogContext&, const QString& message) {
  captured().append(message);
}

}  // namespace

MessageCapture::MessageCapture() : previous_(qInstallMessageHandler(Capture)) {
  captured().clear();
}

MessageCapture::~MessageCapture() { qInstallMessageHandler(previous_); }

const QStringList& MessageCapture::messages() const { return captured(); }

bool MessageCapture::contains(const QString& text) const { return captured().contains(text); }

}  // namespace brixo::test
