#ifndef BRIXO_CORE_SQL_STATEMENT_CACHE_H_
#define BRIXO_CORE_SQL_STATEMENT_CACHE_H_

#include <sqlite3.h>

#include <memory>
#include <string>
#include <unordered_map>

namespace sql {

// Statements prepared once per connection and statement text, so a table's
// repeated inserts and reads skip SQLite's compiling. A connection is used by
// one thread at a time, and so is its cache; only the list of caches is shared.
class StatementCache {
 public:
  // The connection's cache, made on first use.
  static StatementCache& ForConnection(sqlite3* handle);
  // Finalizes the connection's statements; call before closing it.
  static void Forget(sqlite3* handle);

  explicit StatementCache(sqlite3* handle) : handle_(handle) {}
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  // A reset statement with no values bound; null with SQLite's result code
  // in `result` when the text does not compile.
  sqlite3_stmt* prepare(const std::string& sql, int* result);
  size_t size() const { return statements_.size(); }

 private:
  struct Finalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
  };
  using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

  sqlite3* handle_;
  std::unordered_map<std::string, Statement> statements_;
};

}  // namespace sql

#endif  // BRIXO_CORE_SQL_STATEMENT_CACHE_H_
