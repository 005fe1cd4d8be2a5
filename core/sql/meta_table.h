#ifndef BRIXO_CORE_SQL_META_TABLE_H_
#define BRIXO_CORE_SQL_META_TABLE_H_

#include <sqlite3.h>

#include <cstdint>
#include <memory>

#include "core/sql/table.h"

namespace brixo {

// The one-row version table of a database: layout version and the oldest
// layout its data is compatible with.
class MetaTable {
 public:
  explicit MetaTable(sqlite3* handle);
  virtual ~MetaTable();
  MetaTable(const MetaTable&) = delete;
  MetaTable& operator=(const MetaTable&) = delete;

  // Creates the table with one row when missing; a stored row stays as it is.
  // False when the table cannot be created or filled.
  bool InitOrDie(int version, int compatible_version);
  // -1 when the table cannot be read or holds no row.
  int GetVersion();
  int GetCompatibleVersion();
  void SetVersion(int version);
  void SetCompatibleVersion(int compatible_version);

  static bool DoesTableExist(sqlite3* handle);

 private:
  int ReadFirst(const char* column);
  void UpdateWhere(const char* column, int current, int version, int compatible_version);

  sqlite3* handle_;
  std::unique_ptr<sql::Table> table_;
  int32_t version_ = 0;
  int32_t compatible_version_ = 0;
};

}  // namespace brixo

#endif  // BRIXO_CORE_SQL_META_TABLE_H_
