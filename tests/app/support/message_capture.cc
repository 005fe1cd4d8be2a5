#include "tests/app/support/message_capture.h"

#include <QLoggingCategory>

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

// The app's info and debug lines are off unless asked for; a capture asks.
MessageCapture::MessageCapture() : previous_(qInstallMessageHandler(Capture)) {
  captured().clear();
  QLoggingCategory::setFilterRules(QStringLiteral("brixo.app=true"));
}

MessageCapture::~MessageCapture() {
  QLoggingCategory::setFilterRules(QString());
  qInstallMessageHandler(previous_);
}

const QStringList& MessageCapture::messages() const { return captured(); }

bool MessageCapture::contains(const QString& text) const { return captured().contains(text); }

}  // namespace brixo::test
