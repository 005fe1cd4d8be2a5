#ifndef BRIXO_TESTS_APP_SUPPORT_KEYRING_DAEMON_H_
#define BRIXO_TESTS_APP_SUPPORT_KEYRING_DAEMON_H_

#include <QProcess>
#include <QString>

namespace brixo::test {

// A real keyring daemon serving the Secret Service on this process's private
// session bus, with its files in a temporary home and a login collection
// made and unlocked with a throw-away password. Stopped when destroyed.
class KeyringDaemon {
 public:
  // Why no keyring can run here (no daemon program, no session bus), or
  // empty when one can.
  static QString missingReason();

  KeyringDaemon();
  ~KeyringDaemon();
  KeyringDaemon(const KeyringDaemon&) = delete;
  KeyringDaemon& operator=(const KeyringDaemon&) = delete;

  // Starts the daemon and waits until its default collection is unlocked;
  // false with error() when that fails.
  bool start();
  const QString& error() const { return error_; }

  // Locks the default collection, so that writing to it needs a prompt.
  bool lockDefaultCollection();

 private:
  bool ready();

  QProcess process_;
  QString error_;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_KEYRING_DAEMON_H_
