#ifndef BRIXO_COCOA_BXC_SQL_MIGRATE_H_
#define BRIXO_COCOA_BXC_SQL_MIGRATE_H_

#include <memory>

namespace brixo {
class SqlMigrate;
}

// The entry to the cache migration. Ask isV1() before the first
// sharedInstance(): creating the instance writes "Meta.db".
class BXCSQLMigrate {
 public:
  // Created once, on first use; opens (or creates, at the current version)
  // "Meta.db" in the data root.
  static std::shared_ptr<BXCSQLMigrate> sharedInstance();
  // True while the data root holds no "Meta.db".
  static bool isV1();

  ~BXCSQLMigrate();
  BXCSQLMigrate(const BXCSQLMigrate&) = delete;
  BXCSQLMigrate& operator=(const BXCSQLMigrate&) = delete;

  // The stored cache version is older than the current one.
  bool isExpired() const;
  // Empties the data root, the accounts database included, and writes
  // "Meta.db" again.
  void migrate();

 private:
  BXCSQLMigrate();

  std::unique_ptr<brixo::SqlMigrate> nativeHandler_;
};

#endif  // BRIXO_COCOA_BXC_SQL_MIGRATE_H_
