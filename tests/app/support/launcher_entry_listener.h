#ifndef BRIXO_TESTS_APP_SUPPORT_LAUNCHER_ENTRY_LISTENER_H_
#define BRIXO_TESTS_APP_SUPPORT_LAUNCHER_ENTRY_LISTENER_H_

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>
#include <vector>

namespace brixo::test {

// What a dock hears: the launcher-entry signals on the session bus, through
// a connection of its own.
class LauncherEntryListener : public QObject {
  Q_OBJECT

 public:
  LauncherEntryListener();
  ~LauncherEntryListener() override;

  std::vector<QDBusMessage> heard;

  // The properties a signal carries ("count", "count-visible").
  static QVariantMap properties(const QDBusMessage& message);

 public slots:
  void update(const QDBusMessage& message) { heard.push_back(message); }

 private:
  QDBusConnection bus_;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_LAUNCHER_ENTRY_LISTENER_H_
