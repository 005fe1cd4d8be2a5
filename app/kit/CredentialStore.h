#ifndef BRIXO_APP_KIT_CREDENTIAL_STORE_H_
#define BRIXO_APP_KIT_CREDENTIAL_STORE_H_

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// One stored password's public side.
struct CredentialRecord {
  QString account;
  QDateTime modified;
};

// Where login passwords live: one password per (service, account).
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;

  // Replaces the password of the same pair; the error text when refused.
  virtual std::optional<QString> save(const QString& service, const QString& account,
                                      const QString& password) = 0;
  // None when there is no such item or it cannot be read.
  virtual std::optional<QString> password(const QString& service, const QString& account) = 0;
  // The items of a service in the store's order; empty when there are none
  // or the store cannot list them.
  virtual std::vector<CredentialRecord> list(const QString& service) = 0;
};

#endif  // BRIXO_APP_KIT_CREDENTIAL_STORE_H_
