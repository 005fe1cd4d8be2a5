/*
 * Gives the managers their shared way of using the per-user SQLite database, whose connection,
 * mutex and key-value table all belong to the director. A write normally takes the lock, opens a
 * transaction, runs its statements and stores its time stamp through the manager's own
 * UpdateTimestamp before the commit. Threads share one connection, so the lock has to come first.
 * Web completions take another path: they compare the director generation from when they were
 * wrapped with the present one before they change anything.
 */
#include "core/director/object_manager.h"

#include <charconv>

#include "core/director/director.h"
#include "core/sql/kv_table.h"
#include "core/sql/sql_database.h"
#include "core/utils/check.h"

namespace brixo {

// Usable on a manager without a director or before its database is open. The lock, transaction and
// stamp helpers below use director_ directly and need both.
sqlite3* ObjectManager::MainDatabaseHandler() const {
  const bool open = director_ && director_->main_db() && director_->main_db()->isOpen();
  if (!open) {
    ReportCheckFailure(CheckFailure{"MainDatabaseHandler", "core/director/object_manager", __LINE__,
                                    "director_->main_db_->isOpen()"});
    return nullptr;
  }
  return director_->main_db()->getHandle();
}

// The mutex is held as long as the caller's variable lives, so a result that is not kept unlocks
// at the end of the statement.
std::unique_lock<FairMutex> ObjectManager::ScopedLock() const {
  return std::unique_lock<FairMutex>(director_->main_db_mutex());
}

// The object is built straight in the caller's variable, as it can be neither copied nor moved, so
// BEGIN runs once and so does its destructor.
ScopedTransaction ObjectManager::Transaction() const {
  return ScopedTransaction(director_->main_db());
}

// A stamp that reports false does not stop the commit: the rows are kept and only the result
// tells. An exception from the stamp or the commit leaves the transaction unfinished, and its
// destructor rolls back.
bool ObjectManager::CommitStamped(ScopedTransaction& transaction, long timestamp) const {
  const bool stamped = UpdateTimestamp(timestamp);
  transaction.Commit();
  return stamped;
}

// Nothing unlocks by itself here: each way out, exceptions included, must reach
// UnlockMainDatabase.
void ObjectManager::LockMainDatabase() const { director_->main_db_mutex().lock(); }

void ObjectManager::UnlockMainDatabase() const { director_->main_db_mutex().unlock(); }

bool ObjectManager::BeginTransaction() const {
  return director_->main_db()->transactionBeginImmediate();
}

bool ObjectManager::CommitTransaction() const { return director_->main_db()->transactionCommit(); }

// Stored as decimal text, which LastTimestampForKey parses back.
bool ObjectManager::UpdateTimestampForKey(long timestamp, const std::string& key) const {
  return director_->kv_table()->Set(key, std::to_string(timestamp));
}

long ObjectManager::LastTimestampForKey(const std::string& key) const {
  std::string text;
  if (!director_->kv_table()->Get(key, &text)) return 0;
  // 64-bit: a 32-bit read would wrap in 2038.
  long timestamp = 0;
  // On failure from_chars leaves the 0 in place, as for "" or "abc" or a number too large. It
  // stops at the first non-digit, so "12x" gives 12.
  std::from_chars(text.data(), text.data() + text.size(), timestamp);
  return timestamp;
}

bool ObjectManager::CreateTableIfMissing(sql::Table* table, const std::string& index_name,
                                         const std::string& index_column) {
  // The index is requested only right after the table is created, so an index added to a call
  // later does not reach databases that already have the table.
  if (table->exists()) return true;
  return table->create() && table->createIndex(index_name, index_column);
}

bool ObjectManager::CreateTableIfMissing(sql::Table* table) {
  return table->exists() || table->create();
}

std::string ObjectManager::ColumnText(const sql::Record& record, const char* column) {
  const sql::Value* value = record.getValue(column);
  return value ? value->asString() : std::string();
}

int64_t ObjectManager::ColumnInteger(const sql::Record& record, const char* column) {
  const sql::Value* value = record.getValue(column);
  return value ? value->asInteger() : 0;
}

bool ObjectManager::ColumnFlag(const sql::Record& record, const char* column) {
  const sql::Value* value = record.getValue(column);
  return value && value->asBool();
}

// Only the value is turned into a literal. The column goes in as written, so pass a fixed name.
std::string ObjectManager::Equals(const char* column, const std::string& text) {
  return column + ("=" + sql::lit(text));
}

std::string ObjectManager::Equals(const char* column, int64_t number) {
  return column + ("=" + std::to_string(number));
}

bool ObjectManager::SessionWasReplaced(uint64_t generation) {
  return Director::Generation() != generation;
}

bool ObjectManager::WriteThenStamp(const char* operation, long timestamp,
                                   const std::function<bool()>& write) const {
  return Guarded(operation, false, [&] {
    // Outside the lock, another thread's open transaction on this connection
    // would take the stamp in, or roll it back.
    const auto lock = ScopedLock();
    // Declared after the lock and so destroyed before it: a rollback still runs under the mutex.
    ScopedTransaction transaction = Transaction();
    // When write gives false, neither stamp nor commit runs, and the destructor rolls back.
    return write() && CommitStamped(transaction, timestamp);
  });
}

ObjectManager::WebCompletion ObjectManager::ThenChange(std::function<void()> change,
                                                       WebCompletion completion) {
  // The generation is taken here, so wrap the completion when the request is made, not when its
  // answer arrives.
  return [generation = Director::Generation(), change = std::move(change),
          completion = std::move(completion)](bool ok, const std::string& error) {
    // Tested before change, which may use managers that are gone. Wrapped at generation 4 and run
    // at 5, it skips change and reports failure, even if the server accepted.
    if (SessionWasReplaced(generation)) return completion(false, kSessionReplacedError);
    if (ok) change();
    completion(ok, error);
  };
}

}  // namespace brixo
