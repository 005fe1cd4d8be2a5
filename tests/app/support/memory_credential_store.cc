/*
 * Keeps credentials in a vector behind one mutex, keyed by service and account together. The
 * public methods take the lock and return copies, so no caller holds a reference into the vector.
 */
#include "tests/app/support/memory_credential_store.h"

namespace brixo::test {

std::optional<QString> MemoryCredentialStore::save(const QString& service, const QString& account,
                                                   const QString& password) {
  const std::lock_guard lock(mutex_);
  // Going through whole seconds drops the milliseconds: 12:00:05.700 is kept as 12:00:05.000.
  const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
  if (Item* const item = find(service, account)) {
    // Overwritten in place, so a second save keeps the item's position in list() and makes no
    // duplicate.
    item->password = password;
    item->modified = now;
  } else {
    items_.push_back({service, account, password, now});
  }
  return std::nullopt;
}

std::optional<QString> MemoryCredentialStore::password(const QString& service,
                                                       const QString& account) {
  const std::lock_guard lock(mutex_);
  const Item* const item = find(service, account);
  if (item == nullptr) {
    return std::nullopt;
  }
  return item->password;
}

std::vector<CredentialRecord> MemoryCredentialStore::list(const QString& service) {
  const std::lock_guard lock(mutex_);
  std::vector<CredentialRecord> records;
  for (const Item& item : items_) {
    if (item.service == service) {
      records.push_back({item.account, item.modified});
    }
  }
  return records;
}

// Call with mutex_ held, and use the pointer before releasing it: a later push_back may move the
// items.
MemoryCredentialStore::Item* MemoryCredentialStore::find(const QString& service,
                                                         const QString& account) {
  for (Item& item : items_) {
    if (item.service == service && item.account == account) {
      return &item;
    }
  }
  return nullptr;
}

}  // namespace brixo::test
