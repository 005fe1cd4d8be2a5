/*
 * Answers the calls a client makes before storing an item and keeps the rest without a reply. One
 * virtual object, registered for the root path and all below it, receives the calls in
 * handleMessage() and runs on a worker thread with its own event loop. The test's thread shares
 * just the atomic count of stores with it. Setup goes from object to thread to bus name, and
 * teardown takes the name away before it stops the thread.
 */
#include "tests/app/support/held_secret_service.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QList>
#include <QMetaObject>
#include <QThread>
#include <QVariantMap>
#include <atomic>
#include <vector>

namespace brixo::test {

namespace {

const QString kSecretsServiceName = QStringLiteral("org.freedesktop.secrets");
const QString kSecretsRootPath = QStringLiteral("/org/freedesktop/secrets");
const QString kLoginCollectionPath = QStringLiteral("/org/freedesktop/secrets/collection/login");
const QString kHeldConnectionName = QStringLiteral("held-secret-service");

}  // namespace

class HeldSecretServiceObject : public QDBusVirtualObject {
 public:
  int heldStores() const { return stores_.load(); }

  QString introspect(const QString&) const override { return {}; }

  // Returning true claims the message even when no reply was sent, so Qt sends no error in its
  // place and the caller goes on waiting.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QString member = message.member();
    if (member == QLatin1String("GetAll")) {
      connection.send(message.createReply(QVariant::fromValue(QVariantMap())));
    } else if (member == QLatin1String("OpenSession")) {
      connection.send(openSession(message));
    } else if (member == QLatin1String("SearchItems")) {
      // Nothing is stored yet, and a search asks the user nothing.
      const QVariant none = QVariant::fromValue(QList<QDBusObjectPath>());
      // The two empty arrays are the unlocked and the locked matches.
      connection.send(message.createReply({none, none}));
    } else if (member == QLatin1String("ReadAlias")) {
      connection.send(
          message.createReply(QVariant::fromValue(QDBusObjectPath(kLoginCollectionPath))));
    } else {
      // Other unlisted methods are held too, but CreateItem alone raises the count.
      if (member == QLatin1String("CreateItem")) ++stores_;
      held_.push_back(message);
    }
    return true;
  }

 private:
  static QDBusMessage openSession(const QDBusMessage& message) {
    // value(0) of an empty argument list is an invalid QVariant, whose string is empty, so a call
    // without arguments is refused as well.
    if (message.arguments().value(0).toString() != QLatin1String("plain")) {
      return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                                      QStringLiteral("plain sessions only"));
    }
    return message.createReply(
        {QVariant::fromValue(QDBusVariant(QString())),
         QVariant::fromValue(QDBusObjectPath(kSecretsRootPath + QStringLiteral("/session/s1")))});
  }

  std::atomic<int> stores_{0};
  // Never answered while the service lives.
  std::vector<QDBusMessage> held_;
};

HeldSecretService::HeldSecretService()
    : thread_(std::make_unique<QThread>()), object_(std::make_unique<HeldSecretServiceObject>()) {
  QDBusConnection connection =
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, kHeldConnectionName);
  // Registered first: the registration gives the object children of this
  // thread, which move with it.
  const bool served =
      connection.registerVirtualObject(kSecretsRootPath, object_.get(), QDBusConnection::SubPath);
  thread_->start();
  object_->moveToThread(thread_.get());
  // Claimed last, so that a client that sees the name finds the object already in place. If the
  // registration failed, the name is not requested and registered_ stays false.
  registered_ = served && connection.registerService(kSecretsServiceName);
}

HeldSecretService::~HeldSecretService() {
  {
    // This handle names the connection opened in the constructor; the inner scope drops it before
    // the disconnect.
    QDBusConnection connection(kHeldConnectionName);
    connection.unregisterService(kSecretsServiceName);
    connection.unregisterObject(kSecretsRootPath, QDBusConnection::UnregisterTree);
  }
  QDBusConnection::disconnectFromBus(kHeldConnectionName);
  thread_->quit();
  // The members are destroyed after this body, and a QThread must have finished by then.
  thread_->wait();
}

int HeldSecretService::heldStores() const { return object_->heldStores(); }

}  // namespace brixo::test
