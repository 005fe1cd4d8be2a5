#ifndef BRIXO_CORE_SQL_KV_TABLE_H_
#define BRIXO_CORE_SQL_KV_TABLE_H_

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "core/sql/table.h"

namespace brixo {

// Text values under text keys. An empty value is never stored: setting one
// deletes the key.
class KvTable {
 public:
  explicit KvTable(sqlite3* handle);
  virtual ~KvTable();
  KvTable(const KvTable&) = delete;
  KvTable& operator=(const KvTable&) = delete;

  // False when the table cannot be created.
  bool InitOrDie();
  bool Set(const std::string& key, const std::string& value) const;
  // Whether the key exists; the value goes to `value` when given. Reads
  // change nothing shared: any thread may read.
  bool Get(const std::string& key, std::string* value) const;
  std::vector<std::string> AllKeys() const;

 private:
  sqlite3* handle_;
  std::unique_ptr<sql::Table> table_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_SQL_KV_TABLE_H_
