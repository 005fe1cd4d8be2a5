/*
 * Saves and looks up logins in a credential store, under a service name made of the subdomain and
 * the current service domain. The direct methods block the caller on the store, while the
 * background ones post the same static helpers to queue_. Each operation holds its own shared
 * pointer to the store, so replaceStore can swap it while others are at work.
 */
#include "app/kit/BXKKeychain.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <utility>

#include "app/kit/AppLog.h"
#include "app/kit/SecretServiceCredentialStore.h"
#include "cocoa/Utils/BXCRuntime.h"

BXKKeychain& BXKKeychain::sharedKeychain() {
  static BXKKeychain keychain(std::make_unique<SecretServiceCredentialStore>());
  return keychain;
}

BXKKeychain::BXKKeychain(std::shared_ptr<CredentialStore> store) : store_(std::move(store)) {}

namespace {

std::chrono::milliseconds& quitWait() {
  static std::chrono::milliseconds wait = BXKKeychain::kQuitWait;
  return wait;
}

}  // namespace

void BXKKeychain::setQuitWait(std::chrono::milliseconds wait) { quitWait() = wait; }

void BXKKeychain::finishBeforeQuit() {
  // The wait has a limit so that a keyring that does not answer cannot hold up quitting for good.
  if (const int dropped = queue_.waitUntilDone(quitWait()); dropped > 0) {
    qCInfo(appLog, "Keyring operations still waiting at quit were dropped: %d", dropped);
  }
}

std::shared_ptr<CredentialStore> BXKKeychain::replaceStore(std::shared_ptr<CredentialStore> store) {
  const std::lock_guard lock(storeMutex_);
  // Tasks already posted keep the store they captured; only later operations get the new one.
  return std::exchange(store_, std::move(store));
}

std::shared_ptr<CredentialStore> BXKKeychain::store() const {
  // The mutex guards the pointer, not the calls into the store: a slow keyring does not block
  // replaceStore.
  const std::lock_guard lock(storeMutex_);
  return store_;
}

QString BXKKeychain::_serviceNameBySubdomain(const QString& subdomain) const {
  // With the service domain "example.com", the subdomain "team" gives "team.example.com".
  return subdomain + QLatin1Char('.') +
         QString::fromStdString(BXCCurrentServiceSettings().service_domain);
}

void BXKKeychain::saveLoginInfoToCacheWithSubdomain(const QString& subdomain,
                                                    const QString& username,
                                                    const QString& password) {
  // The temporary shared pointer lives until the end of this statement, which keeps the store
  // alive through the call.
  saveTo(*store(), _serviceNameBySubdomain(subdomain), username, password);
}

std::optional<QList<QVariantMap>> BXKKeychain::fetchAllAccountsForSubdomain(
    const QString& subdomain) {
  return accountsIn(*store(), _serviceNameBySubdomain(subdomain));
}

std::optional<QString> BXKKeychain::lastUsernameForSubdomain(const QString& subdomain) {
  return lastUsernameIn(*store(), _serviceNameBySubdomain(subdomain));
}

std::optional<QString> BXKKeychain::passwordForSubdomain(const QString& subdomain,
                                                         const QString& username) {
  return passwordIn(*store(), _serviceNameBySubdomain(subdomain), username);
}

void BXKKeychain::saveLoginInfoInBackground(const QString& subdomain, const QString& username,
                                            const QString& password) {
  // The store and the service name are settled here on the calling thread: a change of store or
  // service settings before the task runs does not redirect the login.
  queue_.post([store = store(), service = _serviceNameBySubdomain(subdomain), username, password] {
    saveTo(*store, service, username, password);
  });
}

void BXKKeychain::fetchLastLoginInBackground(const QString& subdomain, const QObject* receiver,
                                             LastLogin done) {
  queue_.post([store = store(), service = _serviceNameBySubdomain(subdomain),
               receiver = QPointer<const QObject>(receiver), done = std::move(done)] {
    const std::optional<QString> username = lastUsernameIn(*store, service);
    // A user name without a stored password is still reported, with nullopt as its password.
    const std::optional<QString> password =
        username ? passwordIn(*store, service, *username) : std::nullopt;
    QCoreApplication* const app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [receiver, done, username, password] {
          // Checked on the thread that runs `done`, so a receiver living there cannot go between
          // the check and the call. For a receiver already gone, `done` is not called.
          if (receiver) done(username, password);
        },
        Qt::QueuedConnection);
  });
}

// A refusal (a locked keyring, a cancelled question, no keyring at all)
// leaves the login going on; only the developer hears of it.
void BXKKeychain::saveTo(CredentialStore& store, const QString& service, const QString& username,
                         const QString& password) {
  // An empty password is not worth saving, as passwordIn would report it as none.
  if (username.isEmpty() || password.isEmpty()) {
    qCInfo(appLog, "Save login info failed with error %s", "no user name or no password");
    return;
  }
  if (const std::optional<QString> error = store.save(service, username, password)) {
    qCInfo(appLog, "Save login info failed with error %s", qPrintable(*error));
  }
}

std::optional<QList<QVariantMap>> BXKKeychain::accountsIn(CredentialStore& store,
                                                          const QString& service) {
  const std::vector<CredentialRecord> records = store.list(service);
  QList<QVariantMap> accounts;
  QStringList names;
  for (const CredentialRecord& record : records) {
    accounts.append({{QLatin1String(kAccountKey), record.account},
                     {QLatin1String(kModifiedKey), record.modified}});
    names.append(record.account);
  }
  qCDebug(appLog, "Accounts are (%s)", qPrintable(names.join(QLatin1String(", "))));
  // No accounts become nullopt, never an empty list. lastUsernameIn relies on it: its loop runs at
  // least once, so `last` is set when it is dereferenced.
  if (accounts.isEmpty()) {
    return std::nullopt;
  }
  return accounts;
}

std::optional<QString> BXKKeychain::lastUsernameIn(CredentialStore& store, const QString& service) {
  const std::optional<QList<QVariantMap>> accounts = accountsIn(store, service);
  if (!accounts) {
    return std::nullopt;
  }
  const QVariantMap* last = nullptr;
  for (const QVariantMap& account : *accounts) {
    // With equal times the later record in the list wins: of 10:00, 12:00 and 12:00 the third is
    // taken.
    if (last == nullptr || account.value(QLatin1String(kModifiedKey)).toDateTime() >=
                               last->value(QLatin1String(kModifiedKey)).toDateTime()) {
      last = &account;
    }
  }
  return last->value(QLatin1String(kAccountKey)).toString();
}

std::optional<QString> BXKKeychain::passwordIn(CredentialStore& store, const QString& service,
                                               const QString& username) {
  std::optional<QString> password = store.password(service, username);
  // An empty stored password counts as none, so callers need to test only for nullopt.
  if (password && password->isEmpty()) {
    return std::nullopt;
  }
  return password;
}
