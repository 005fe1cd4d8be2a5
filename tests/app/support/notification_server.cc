/*
 * Plays the freedesktop notification service on the session bus. Calls of the program arrive in
 * the exported slots, which append to lists that a test reads back, while signals leave through
 * emitSignal. Construction claims the object path and the service name, and destruction gives both
 * back.
 */
#include "tests/app/support/notification_server.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <utility>

namespace brixo::test {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// Qt keeps bus connections by name and would hand back an open one for a name in use, so each
// server takes a new number.
QString NextConnectionName() {
  static int counter = 0;
  return QStringLiteral("brixo-test-notifications-%1").arg(++counter);
}

}  // namespace

NotificationServer::NotificationServer(QStringList capabilities)
    : connectionName_(NextConnectionName()),
      connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)),
      capabilities_(std::move(capabilities)) {
  // The object goes up before the name, so a client that sees the service finds it ready; a step
  // that fails skips the rest.
  registered_ = connection_.isConnected() &&
                connection_.registerObject(kPath, this, QDBusConnection::ExportAllSlots) &&
                connection_.registerService(kService);
}

NotificationServer::~NotificationServer() {
  connection_.unregisterService(kService);
  connection_.unregisterObject(kPath);
  QDBusConnection::disconnectFromBus(connectionName_);
}

uint NotificationServer::Notify(const QString& appName, uint replacesId, const QString& appIcon,
                                const QString& summary, const QString& body,
                                const QStringList& actions, const QVariantMap& hints,
                                int expireTimeout) {
  // A call that replaces a notification gets a new id as well; replacesId is only recorded.
  const uint id = nextId_++;
  shown_.append({id, appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
  return id;
}

QStringList NotificationServer::GetCapabilities() {
  ++capabilityQueries_;
  return capabilities_;
}

void NotificationServer::CloseNotification(uint id) {
  closed_.append(id);
  // 3 is the specification's reason for a notification closed by a CloseNotification call.
  emitNotificationClosed(id, 3);
}

void NotificationServer::emitActionInvoked(uint id, const QString& actionKey) {
  emitSignal(QStringLiteral("ActionInvoked"), {id, actionKey});
}

void NotificationServer::emitNotificationClosed(uint id, uint reason) {
  emitSignal(QStringLiteral("NotificationClosed"), {id, reason});
}

void NotificationServer::emitSignal(const QString& name, const QVariantList& arguments) {
  QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, name);
  signal.setArguments(arguments);
  connection_.send(signal);
}

}  // namespace brixo::test
