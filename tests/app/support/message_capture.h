#ifndef BRIXO_TESTS_APP_SUPPORT_MESSAGE_CAPTURE_H_
#define BRIXO_TESTS_APP_SUPPORT_MESSAGE_CAPTURE_H_

#include <QString>
#include <QStringList>
#include <QtMessageHandler>

namespace brixo::test {

// Collects Qt's log messages (qDebug, qWarning, ...) while it lives, the
// app's own info and debug lines included; they are not printed.
class MessageCapture {
 public:
  MessageCapture();
  ~MessageCapture();
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

  const QStringList& messages() const;
  bool contains(const QString& text) const;

 private:
  QtMessageHandler previous_;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_MESSAGE_CAPTURE_H_
