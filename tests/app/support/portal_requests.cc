/*
 * Answers Close for every path of a subtree with one handler, so a request needs no object of its
 * own before it can be closed.
 */
#include "tests/app/support/portal_requests.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace brixo::test {
namespace {

const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

}  // namespace

const QString PortalRequests::kPath = QStringLiteral("/org/freedesktop/portal/desktop/request");

QString PortalRequests::introspect(const QString& /*path*/) const {
  return QStringLiteral("<interface name=\"%1\"><method name=\"Close\"/></interface>")
      .arg(kRequestInterface);
}

bool PortalRequests::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  if (message.interface() != kRequestInterface || message.member() != QLatin1String("Close")) {
    // False tells Qt the message was not handled, and the caller then gets an error reply.
    return false;
  }
  closed_.append(message.path());
  connection.send(message.createReply());
  return true;
}

}  // namespace brixo::test
