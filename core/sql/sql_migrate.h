#ifndef BRIXO_CORE_SQL_SQL_MIGRATE_H_
#define BRIXO_CORE_SQL_SQL_MIGRATE_H_

#include <memory>
#include <string>
#include <vector>

#include "core/sql/meta_table.h"
#include "core/sql/sql_database.h"

namespace brixo {

// Decides whether the data root was written by an older layout and wipes it
// when asked. It only ever works inside a folder named "Brixo".
class SqlMigrate {
 public:
  SqlMigrate();
  virtual ~SqlMigrate();
  SqlMigrate(const SqlMigrate&) = delete;
  SqlMigrate& operator=(const SqlMigrate&) = delete;

  // The data root, ending in "/Brixo/"; creates it and "Meta.db" when missing.
  bool InitOrDie(const std::string& folder);
  static bool IsMetaDatabaseExist(const std::string& folder);
  // True, and -1 for the version, while no "Meta.db" is open.
  bool IsExpired(int version) const;
  int GetCurrentCacheVersion() const;
  // Empties the data root and starts a new "Meta.db"; the argument is unused.
  bool MigrateOrDie(int version);
  // The same, keeping the accounts database.
  bool MigrateOrDieV2(int version);

 private:
  bool Migrate(const char* function, const std::vector<std::string>& keep);
  bool OpenMetaDatabase(const char* function);

  std::string folder_;
  std::unique_ptr<sql::Database> database_;
  std::unique_ptr<MetaTable> meta_table_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_SQL_SQL_MIGRATE_H_
