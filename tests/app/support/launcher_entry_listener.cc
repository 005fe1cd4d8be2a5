/*
 * Subscribes to the launcher-entry Update signal on a private bus connection and appends each one
 * received to a list. The constructor returns after the subscription is in force, so signals sent
 * later are not missed.
 */
#include "tests/app/support/launcher_entry_listener.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>

namespace brixo::test {
namespace {

constexpr char kInterface[] = "com.canonical.Unity.LauncherEntry";
constexpr char kConnectionName[] = "launcher-entry-listener";

}  // namespace

LauncherEntryListener::LauncherEntryListener()
    : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                         QLatin1String(kConnectionName))) {
  // Empty service and path match any sender and any object.
  bus_.connect(QString(), QString(), QLatin1String(kInterface), QStringLiteral("Update"), this,
               SLOT(update(QDBusMessage)));
  // A round trip on the same connection: the bus has the match rule once
  // it answers.
  bus_.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
}

LauncherEntryListener::~LauncherEntryListener() {
  QDBusConnection::disconnectFromBus(QLatin1String(kConnectionName));
}

QVariantMap LauncherEntryListener::properties(const QDBusMessage& message) {
  // The signal needs at least two arguments; the second is a map still in D-Bus form, which
  // qdbus_cast unpacks.
  return qdbus_cast<QVariantMap>(message.arguments().at(1).value<QDBusArgument>());
}

}  // namespace brixo::test
