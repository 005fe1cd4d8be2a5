/*
 * Runs gnome-keyring-daemon as a child process on the session bus, with its home and runtime
 * directories redirected to a temporary one. start() feeds it a password on stdin and polls
 * ready(), which asks over D-Bus who owns the Secret Service name and whether the default
 * collection is unlocked. The destructor stops the process and waits for the name to be free,
 * because start() refuses to run while the name is owned.
 */
#include "tests/app/support/keyring_daemon.h"

#include <libsecret/secret.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>
#include <chrono>
#include <optional>

#include "support/test_environment.h"
#include "support/time_scale.h"
#include "tests/app/support/app_test.h"

namespace brixo::test {
namespace {

constexpr char kDaemonProgram[] = "gnome-keyring-daemon";
constexpr char kSecretsName[] = "org.freedesktop.secrets";
constexpr char kServicePath[] = "/org/freedesktop/secrets";
constexpr char kServiceInterface[] = "org.freedesktop.Secret.Service";

QDBusMessage serviceCall(const char* method) {
  return QDBusMessage::createMethodCall(QLatin1String(kSecretsName), QLatin1String(kServicePath),
                                        QLatin1String(kServiceInterface), QLatin1String(method));
}

// A failed query counts as not owned.
bool secretsOwned() {
  const QDBusReply<bool> owned =
      QDBusConnection::sessionBus().interface()->isServiceRegistered(QLatin1String(kSecretsName));
  return owned.isValid() && owned.value();
}

QString defaultCollection() {
  QDBusMessage call = serviceCall("ReadAlias");
  call << QStringLiteral("default");
  const QDBusReply<QDBusObjectPath> path = QDBusConnection::sessionBus().call(call);
  return path.isValid() ? path.value().path() : QString();
}

// Three answers: locked, unlocked, or nullopt when the property could not be read. Callers compare
// with == true or == false, and nullopt equals neither, so a failed read never passes for a state.
std::optional<bool> collectionLocked(const QString& path) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QLatin1String(kSecretsName), path, QStringLiteral("org.freedesktop.DBus.Properties"),
      QStringLiteral("Get"));
  call << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
  const QDBusReply<QDBusVariant> locked = QDBusConnection::sessionBus().call(call);
  if (!locked.isValid()) {
    return std::nullopt;
  }
  return locked.value().variant().toBool();
}

// A home of its own, so that nothing of the user's keyring is read or written.
QProcessEnvironment daemonEnvironment() {
  const QString home = QString::fromStdString(MakeTempDir("keyring-home"));
  // Starting from the system environment keeps a session bus address set there, so the daemon
  // joins the same bus as the test.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), home);
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
    // Each variable names its own directory under the home: XDG_DATA_HOME becomes
    // <home>/XDG_DATA_HOME.
    environment.insert(QLatin1String(name), home + QLatin1Char('/') + QLatin1String(name));
  }
  const QString runtime = home + QStringLiteral("/run");
  QDir().mkpath(runtime);
  // Owner-only access, as the XDG rules demand of a runtime directory.
  QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
  return environment;
}

}  // namespace

QString KeyringDaemon::missingReason() {
  if (QStandardPaths::findExecutable(QLatin1String(kDaemonProgram)).isEmpty()) {
    return QStringLiteral("gnome-keyring-daemon is not installed (scripts/setup installs it)");
  }
  if (!QDBusConnection::sessionBus().isConnected()) {
    return QStringLiteral("no session bus: run through ctest or under dbus-run-session");
  }
  return {};
}

// Merged channels put the daemon's stderr into readAll(), which start() adds to its error text.
KeyringDaemon::KeyringDaemon() { process_.setProcessChannelMode(QProcess::MergedChannels); }

KeyringDaemon::~KeyringDaemon() {
  if (process_.state() != QProcess::NotRunning) {
    process_.terminate();
    // Up to five seconds to end by itself, then a kill and up to five more.
    if (!process_.waitForFinished(5000)) {
      process_.kill();
      process_.waitForFinished(5000);
    }
    WaitFor([] { return !secretsOwned(); });
  }
  // The next test meets whatever serves the name then, not this daemon.
  secret_service_disconnect();
}

bool KeyringDaemon::start() {
  if (secretsOwned()) {
    error_ = QStringLiteral(
        "a Secret Service already runs on this session bus; keyring tests run only on a private "
        "bus (ctest, dbus-run-session)");
    return false;
  }
  // Drops libsecret's cached service proxy, so that its next use connects to this daemon.
  secret_service_disconnect();
  process_.setProcessEnvironment(daemonEnvironment());
  // In the foreground the daemon stays the process started here, which the pid check in ready()
  // relies on.
  process_.start(QLatin1String(kDaemonProgram),
                 {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                  QStringLiteral("--components=secrets")});
  if (!process_.waitForStarted()) {
    error_ = process_.errorString();
    return false;
  }
  // The login collection is made with the password read from stdin.
  process_.write("throw-away keyring password");
  // End of file on stdin marks the end of the password.
  process_.closeWriteChannel();
  const bool settled =
      QTest::qWaitFor([this] { return process_.state() != QProcess::Running || ready(); },
                      static_cast<int>(std::chrono::milliseconds(kReadyWait).count()));
  if (!settled || process_.state() != QProcess::Running) {
    error_ =
        QStringLiteral("the keyring did not own an unlocked %1 on the session bus within %2 s: ")
            .arg(QLatin1String(kSecretsName))
            .arg(kReadyWait.count()) +
        QString::fromLocal8Bit(process_.readAll());
    return false;
  }
  return true;
}

bool KeyringDaemon::ready() {
  // The name's owner must be this child: another service on the bus could hold an unlocked
  // collection too.
  const QDBusReply<uint> owner =
      QDBusConnection::sessionBus().interface()->servicePid(QLatin1String(kSecretsName));
  if (!owner.isValid() || owner.value() != static_cast<uint>(process_.processId())) {
    return false;
  }
  const QString collection = defaultCollection();
  // ReadAlias gives "/" when no collection has the alias, and a failed call gives an empty path.
  return !collection.isEmpty() && collection != QLatin1String("/") &&
         collectionLocked(collection) == false;
}

bool KeyringDaemon::lockDefaultCollection() {
  QDBusMessage call = serviceCall("Lock");
  call << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(defaultCollection())});
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
  // A reply alone does not prove the lock, since Lock may answer with a prompt still to be shown;
  // the property is read back to be sure.
  return reply.type() == QDBusMessage::ReplyMessage &&
         collectionLocked(defaultCollection()) == true;
}

}  // namespace brixo::test
