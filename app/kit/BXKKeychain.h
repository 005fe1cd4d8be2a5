#ifndef BRIXO_APP_KIT_BXK_KEYCHAIN_H_
#define BRIXO_APP_KIT_BXK_KEYCHAIN_H_

#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "app/kit/CredentialStore.h"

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

  explicit BXKKeychain(std::unique_ptr<CredentialStore> store);

  // Tests put another store in; returns the one taken out.
  std::unique_ptr<CredentialStore> replaceStore(std::unique_ptr<CredentialStore> store);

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

 private:
  std::unique_ptr<CredentialStore> store_;
};

#endif  // BRIXO_APP_KIT_BXK_KEYCHAIN_H_
