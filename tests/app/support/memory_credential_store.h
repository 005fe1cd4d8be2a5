#ifndef BRIXO_TESTS_APP_SUPPORT_MEMORY_CREDENTIAL_STORE_H_
#define BRIXO_TESTS_APP_SUPPORT_MEMORY_CREDENTIAL_STORE_H_

#include <mutex>
#include <vector>

#include "app/kit/CredentialStore.h"

namespace brixo::test {

// Passwords in memory for tests: items listed in the order first saved,
// times to the second as a keyring keeps them. Any thread may call it.
class MemoryCredentialStore : public CredentialStore {
 public:
  std::optional<QString> save(const QString& service, const QString& account,
                              const QString& password) override;
  std::optional<QString> password(const QString& service, const QString& account) override;
  std::vector<CredentialRecord> list(const QString& service) override;

 private:
  struct Item {
    QString service;
    QString account;
    QString password;
    QDateTime modified;
  };

  Item* find(const QString& service, const QString& account);

  std::mutex mutex_;
  std::vector<Item> items_;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_MEMORY_CREDENTIAL_STORE_H_
