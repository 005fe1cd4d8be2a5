#ifndef BRIXO_APP_KIT_SECRET_SERVICE_CREDENTIAL_STORE_H_
#define BRIXO_APP_KIT_SECRET_SERVICE_CREDENTIAL_STORE_H_

#include <atomic>

#include "app/kit/CredentialStore.h"

// Passwords in the desktop's Secret Service (the user's keyring), reached
// over the session bus. Without a Secret Service nothing is stored anywhere.
// Each call may run on a thread of its own.
class SecretServiceCredentialStore : public CredentialStore {
 public:
  std::optional<QString> save(const QString& service, const QString& account,
                              const QString& password) override;
  std::optional<QString> password(const QString& service, const QString& account) override;
  std::vector<CredentialRecord> list(const QString& service) override;

 private:
  // Says once in the log that credentials are not kept when the failure
  // shows that there is no Secret Service.
  void noteFailure(bool noSecretService);

  std::atomic<bool> reportedNoSecretService_ = false;
};

#endif  // BRIXO_APP_KIT_SECRET_SERVICE_CREDENTIAL_STORE_H_
