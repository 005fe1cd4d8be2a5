#ifndef BRIXO_TESTS_APP_SUPPORT_NOTIFICATION_SERVER_H_
#define BRIXO_TESTS_APP_SUPPORT_NOTIFICATION_SERVER_H_

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace brixo::test {

// A desktop notification server on the session bus, over a connection of
// its own, that records what it is asked and emits the clicks of a user.
class NotificationServer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  struct Shown {
    uint id = 0;
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = 0;
  };

  // Takes the service name; registered() tells whether that worked.
  explicit NotificationServer(QStringList capabilities);
  ~NotificationServer() override;

  bool registered() const { return registered_; }
  const QList<Shown>& shown() const { return shown_; }
  const QList<uint>& closed() const { return closed_; }
  int capabilityQueries() const { return capabilityQueries_; }

  // What the server sends when the user clicks or closes a notification.
  void emitActionInvoked(uint id, const QString& actionKey);
  void emitNotificationClosed(uint id, uint reason);

 public Q_SLOTS:
  uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
              const QString& summary, const QString& body, const QStringList& actions,
              const QVariantMap& hints, int expireTimeout);
  QStringList GetCapabilities();
  void CloseNotification(uint id);

 private:
  void emitSignal(const QString& name, const QVariantList& arguments);

  const QString connectionName_;
  QDBusConnection connection_;
  const QStringList capabilities_;
  bool registered_ = false;
  QList<Shown> shown_;
  QList<uint> closed_;
  int capabilityQueries_ = 0;
  uint nextId_ = 1;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_NOTIFICATION_SERVER_H_
