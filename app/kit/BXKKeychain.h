#ifndef BRIXO_APP_KIT_BXK_KEYCHAIN_H_
#define BRIXO_APP_KIT_BXK_KEYCHAIN_H_

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "app/kit/CredentialStore.h"
#include "app/kit/KeyringQueue.h"

// The login credentials of the user, one item per team and user name, kept
// in the desktop's keyring so that the login screen can offer them again.
class BXKKeychain {
 public:
  // Keys of a listing record: the account name and its last change.
  static constexpr char kAccountKey[] = "acct";
  static constexpr char kModifiedKey[] = "mdat";

  // + (instancetype)sharedKeychain
  // Over the desktop's Secret Service.
  static BXKKeychain& sharedKeychain();

  explicit BXKKeychain(std::shared_ptr<CredentialStore> store);

  // Tests put another store in; returns the one taken out. Work still
  // running on it keeps it until that work ends.
  std::shared_ptr<CredentialStore> replaceStore(std::shared_ptr<CredentialStore> store);

  // - (NSString *)_serviceNameBySubdomain:(NSString *)subdomain
  QString _serviceNameBySubdomain(const QString& subdomain) const;

  // - (void)saveLoginInfoToCacheWithSubdomain:(NSString *)subdomain
  //       username:(NSString *)username password:(NSString *)password
  // A refusal is logged only: the caller goes on either way.
  void saveLoginInfoToCacheWithSubdomain(const QString& subdomain, const QString& username,
                                         const QString& password);

  // - (NSArray *)fetchAllAccountsForSubdomain:(NSString *)subdomain
  // None when the team has no item or the store cannot list them.
  std::optional<QList<QVariantMap>> fetchAllAccountsForSubdomain(const QString& subdomain);

  // - (NSString *)lastUsernameForSubdomain:(NSString *)subdomain
  // The account changed last; of equal times, the one listed last.
  std::optional<QString> lastUsernameForSubdomain(const QString& subdomain);

  // - (NSString *)passwordForSubdomain:(NSString *)subdomain username:(NSString *)username
  // None when there is no item or its password is empty.
  std::optional<QString> passwordForSubdomain(const QString& subdomain, const QString& username);

  // The keyring may ask the user a question first (a new keyring's
  // password) and wait as long as they do: these run in the order given, on
  // a thread of the keychain's own that holds neither the window nor, past
  // finishBeforeQuit's wait, the end of the program.
  // Stores as saveLoginInfoToCacheWithSubdomain does.
  void saveLoginInfoInBackground(const QString& subdomain, const QString& username,
                                 const QString& password);
  // The last user name of the team and its password, as the two above give
  // them, handed to `done` on the GUI thread unless `receiver` is gone.
  using LastLogin = std::function<void(const std::optional<QString>& username,
                                       const std::optional<QString>& password)>;
  void fetchLastLoginInBackground(const QString& subdomain, const QObject* receiver,
                                  LastLogin done);

  // How long the end of the program waits for a store still waiting.
  static constexpr std::chrono::milliseconds kQuitWait{2000};
  static void setQuitWait(std::chrono::milliseconds wait);
  // Waits the quit wait for the operations given so far; those still
  // waiting then are dropped, which the developer log says.
  void finishBeforeQuit();

 private:
  std::shared_ptr<CredentialStore> store() const;

  static void saveTo(CredentialStore& store, const QString& service, const QString& username,
                     const QString& password);
  static std::optional<QList<QVariantMap>> accountsIn(CredentialStore& store,
                                                      const QString& service);
  static std::optional<QString> lastUsernameIn(CredentialStore& store, const QString& service);
  static std::optional<QString> passwordIn(CredentialStore& store, const QString& service,
                                           const QString& username);

  mutable std::mutex storeMutex_;
  // Shared with the work still running on an earlier store.
  std::shared_ptr<CredentialStore> store_;
  KeyringQueue queue_;
};

#endif  // BRIXO_APP_KIT_BXK_KEYCHAIN_H_
