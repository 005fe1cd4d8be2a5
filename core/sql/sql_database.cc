#include "core/sql/sql_database.h"

#include <sys/stat.h>
#include <time.h>

#include "core/sql/bound_statement.h"
#include "core/sql/record_set.h"
#include "core/sql/sql_exception.h"
#include "core/sql/statement_cache.h"

namespace sql {

namespace {
constexpr int kBusyTimeoutMillis = 5000;
// Each connection caches at most 512 KiB of pages, not SQLite's 2000: the
// pages start-up reads would stay resident, and one read again comes from
// the system's file cache.
constexpr char kCacheSize[] = "PRAGMA cache_size=-512";

// The cache is the user's alone. SQLite makes its journals with the mode of
// the file, so the ones made later follow; those already there are narrowed.
void KeepToOwner(sqlite3* handle) {
  const char* file = sqlite3_db_filename(handle, "main");
  if (file == nullptr || *file == '\0') return;
  const std::string path = file;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    chmod((path + suffix).c_str(), S_IRUSR | S_IWUSR);
  }
}
}  // namespace

Database::Database() {
  // Local-time formatting of stored times follows TZ.
  tzset();
}

Database::~Database() { close(); }

bool Database::open(const std::string& path) {
  close();
  sqlite3* handle = nullptr;
  result_ = sqlite3_open(path.c_str(), &handle);
  handle_.reset(handle);
  if (result_ == SQLITE_OK) {
    // Another connection to the file (a reader, a second session of the same
    // user) holds its lock only briefly: a write waits for it instead of failing.
    sqlite3_busy_timeout(handle, kBusyTimeoutMillis);
    KeepToOwner(handle);
    // Outside the statement cache, and whatever it returns: a file that is no
    // database fails at the start-up check, as it always did.
    sqlite3_exec(handle, kCacheSize, nullptr, nullptr, nullptr);
    return true;
  }
  err_msg_ = sqlite3_errmsg(handle);
  const int system_errno = handle != nullptr ? sqlite3_system_errno(handle) : 0;
  handle_.reset();
  throw Exception("Database::open: " + err_msg_, result_ & 0xff, system_errno);
}

void Database::close() {
  if (!handle_) return;
  // A connection with statements left open would not close.
  StatementCache::Forget(handle_.get());
  handle_.reset();
  err_msg_.clear();
  result_ = 1;
}

bool Database::run(const char* sql) {
  // Prepared once: every transaction runs these few texts.
  RecordSet statement(handle_.get());
  return statement.query(BoundStatement().append(sql));
}

bool Database::useWriteAheadJournal() {
  const FieldSet mode_column(std::vector<Field>{Field("journal_mode", kTypeText)});
  RecordSet mode(handle_.get(), mode_column);
  mode.query("PRAGMA journal_mode=WAL");
  const Value* value = mode.getTopRecordFirstValue();
  if (value == nullptr || value->asString() != "wal") return false;
  return run("PRAGMA synchronous=NORMAL");
}

bool Database::transactionBegin() { return run("BEGIN TRANSACTION"); }

bool Database::transactionBeginImmediate() { return run("BEGIN IMMEDIATE TRANSACTION"); }

bool Database::transactionCommit() { return run("COMMIT TRANSACTION"); }

bool Database::transactionRollback() { return run("ROLLBACK TRANSACTION"); }

}  // namespace sql
