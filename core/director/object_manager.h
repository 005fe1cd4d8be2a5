#ifndef BRIXO_CORE_DIRECTOR_OBJECT_MANAGER_H_
#define BRIXO_CORE_DIRECTOR_OBJECT_MANAGER_H_

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/director/scoped_transaction.h"
#include "core/sql/sql_exception.h"
#include "core/sql/table.h"
#include "core/utils/fair_mutex.h"
#include "core/utils/log.h"

namespace brixo {

class Director;

// Base of the managers: ties one to its director and gives it the per-user
// database, its mutex, transactions and a time stamp under a key of its own.
// The mutex is not recursive: never take it twice on one thread.
class ObjectManager {
 public:
  ObjectManager() = default;
  explicit ObjectManager(Director* director) : director_(director) {}
  virtual ~ObjectManager() { director_ = nullptr; }
  ObjectManager(const ObjectManager&) = delete;
  ObjectManager& operator=(const ObjectManager&) = delete;

  virtual bool UpdateTimestamp(long timestamp) const = 0;
  virtual long LastTimestamp() const = 0;

  // Null, with a failed check, when the director's database is not open.
  sqlite3* MainDatabaseHandler() const;

  // Preferred over the bare lock calls: released on every way out.
  [[nodiscard]] std::unique_lock<FairMutex> ScopedLock() const;
  // Take ScopedLock() first.
  [[nodiscard]] ScopedTransaction Transaction() const;
  // Stamps `timestamp` inside `transaction`, then commits: one commit, and
  // the rows land together with their time stamp. False when the stamp failed.
  bool CommitStamped(ScopedTransaction& transaction, long timestamp) const;

  void LockMainDatabase() const;
  void UnlockMainDatabase() const;
  // Neither takes the lock. The transaction holds the write lock from its
  // start, as a ScopedTransaction does.
  bool BeginTransaction() const;
  bool CommitTransaction() const;

  // Neither takes the lock.
  bool UpdateTimestampForKey(long timestamp, const std::string& key) const;
  // 0 when the key is absent or holds no number.
  long LastTimestampForKey(const std::string& key) const;

  Director* director() const { return director_; }

 protected:
  // Creates a missing table and asks for its index; an existing one stays as
  // it is, whatever its columns.
  static bool CreateTableIfMissing(sql::Table* table, const std::string& index_name,
                                   const std::string& index_column);
  static bool CreateTableIfMissing(sql::Table* table);

  // Column reads of a stored row: a missing column gives "", 0 or false.
  static std::string ColumnText(const sql::Record& record, const char* column);
  static int64_t ColumnInteger(const sql::Record& record, const char* column);
  static bool ColumnFlag(const sql::Record& record, const char* column);
  // "column=value"; a text always goes in as a literal.
  static std::string Equals(const char* column, const std::string& text);
  static std::string Equals(const char* column, int64_t number);

  using WebCompletion = std::function<void(bool ok, const std::string& error)>;
  // What a web completion reports when another session became current
  // before it ran: its manager and cache are not to be touched then.
  static constexpr char kSessionReplacedError[] = "session replaced";
  // What a web completion reports when the server's answer could not be
  // stored and the caller would read the cache back, or take it as kept.
  static constexpr char kNotStoredError[] = "the answer could not be saved on this computer";
  static bool SessionWasReplaced(uint64_t generation);
  // Calls `completion` after `change` when the server accepted and the
  // session is still current.
  static WebCompletion ThenChange(std::function<void()> change, WebCompletion completion);

  // Runs one cache operation; an SQLite failure is logged and gives
  // `on_failure`. Locks and transactions taken inside are released on the way out.
  template <typename Result, typename Body>
  static Result Guarded(const char* operation, Result on_failure, Body&& body) {
    try {
      return body();
    } catch (const sql::Exception& e) {
      log_error("%s: %s", operation, e.msg().c_str());
      return on_failure;
    }
  }

  // The rows of `table` that meet `condition` (every row for ""), converted
  // in table order under the lock; empty when SQLite fails.
  template <typename Model>
  std::vector<std::unique_ptr<Model>> ReadRows(
      const char* operation, sql::Table* table, const std::string& condition,
      std::unique_ptr<Model> (*convert)(const sql::Record&)) const {
    using Rows = std::vector<std::unique_ptr<Model>>;
    return Guarded(operation, Rows(), [&] {
      const auto lock = ScopedLock();
      Rows rows;
      AppendRows(table, condition, "", convert, &rows);
      return rows;
    });
  }

  // Appends the rows of `table` that meet `condition`, in `order` ("" for
  // table order), converted; false when SQLite fails. The caller holds the lock.
  template <typename Model>
  static bool AppendRows(sql::Table* table, const std::string& condition, const std::string& order,
                         std::unique_ptr<Model> (*convert)(const sql::Record&),
                         std::vector<std::unique_ptr<Model>>* rows) {
    if (!table->open(condition, order)) return false;
    for (int i = 0; i < table->recordCount(); ++i) rows->push_back(convert(*table->getRecord(i)));
    return true;
  }

  // `write`, then UpdateTimestamp(timestamp) when it succeeded, in one
  // transaction under the lock; a failed write is rolled back.
  bool WriteThenStamp(const char* operation, long timestamp,
                      const std::function<bool()>& write) const;

 private:
  Director* director_ = nullptr;
};

}  // namespace brixo

#endif  // BRIXO_CORE_DIRECTOR_OBJECT_MANAGER_H_
