#include "app/kit/BXKKeychain.h"

#include <QDateTime>
#include <QStringList>
#include <utility>

#include "app/kit/AppLog.h"
#include "app/kit/SecretServiceCredentialStore.h"
#include "cocoa/Utils/BXCRuntime.h"

BXKKeychain& BXKKeychain::sharedKeychain() {
  static BXKKeychain keychain(std::make_unique<SecretServiceCredentialStore>());
  return keychain;
}

BXKKeychain::BXKKeychain(std::unique_ptr<CredentialStore> store) : store_(std::move(store)) {}

std::unique_ptr<CredentialStore> BXKKeychain::replaceStore(std::unique_ptr<CredentialStore> store) {
  return std::exchange(store_, std::move(store));
}

QString BXKKeychain::_serviceNameBySubdomain(const QString& subdomain) const {
  return subdomain + QLatin1Char('.') +
         QString::fromStdString(BXCCurrentServiceSettings().service_domain);
}

void BXKKeychain::saveLoginInfoToCacheWithSubdomain(const QString& subdomain,
                                                    const QString& username,
                                                    const QString& password) {
  if (username.isEmpty() || password.isEmpty()) {
    qWarning("Save login info failed with error %s", "no user name or no password");
    return;
  }
  const std::optional<QString> error =
      store_->save(_serviceNameBySubdomain(subdomain), username, password);
  if (error) {
    qWarning("Save login info failed with error %s", qPrintable(*error));
  }
}

std::optional<QList<QVariantMap>> BXKKeychain::fetchAllAccountsForSubdomain(
    const QString& subdomain) {
  const std::vector<CredentialRecord> records = store_->list(_serviceNameBySubdomain(subdomain));
  QList<QVariantMap> accounts;
  QStringList names;
  for (const CredentialRecord& record : records) {
    accounts.append({{QLatin1String(kAccountKey), record.account},
                     {QLatin1String(kModifiedKey), record.modified}});
    names.append(record.account);
  }
  qCDebug(appLog, "Accounts are (%s)", qPrintable(names.join(QLatin1String(", "))));
  if (accounts.isEmpty()) {
    return std::nullopt;
  }
  return accounts;
}

std::optional<QString> BXKKeychain::lastUsernameForSubdomain(const QString& subdomain) {
  const std::optional<QList<QVariantMap>> accounts = fetchAllAccountsForSubdomain(subdomain);
  if (!accounts) {
    return std::nullopt;
  }
  const QVariantMap* last = nullptr;
  for (const QVariantMap& account : *accounts) {
    if (last == nullptr || account.value(QLatin1String(kModifiedKey)).toDateTime() >=
                               last->value(QLatin1String(kModifiedKey)).toDateTime()) {
      last = &account;
    }
  }
  return last->value(QLatin1String(kAccountKey)).toString();
}

std::optional<QString> BXKKeychain::passwordForSubdomain(const QString& subdomain,
                                                         const QString& username) {
  std::optional<QString> password = store_->password(_serviceNameBySubdomain(subdomain), username);
  if (password && password->isEmpty()) {
    return std::nullopt;
  }
  return password;
}
