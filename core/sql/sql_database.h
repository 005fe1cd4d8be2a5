#ifndef BRIXO_CORE_SQL_SQL_DATABASE_H_
#define BRIXO_CORE_SQL_SQL_DATABASE_H_

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>

namespace sql {

// One open SQLite database file; owns the connection.
class Database {
 public:
  Database();
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens read-write, creating the file when missing; throws
  // Exception("Database::open: ...") and stays closed on failure.
  bool open(const std::string& path);
  void close();
  bool isOpen() const { return result_ == SQLITE_OK; }
  sqlite3* getHandle() const { return handle_.get(); }
  std::string errMsg() const { return err_msg_; }

  // Write-ahead journal with fewer flushes: a commit survives a killed
  // process; a power cut may lose the last commits but never damages the file.
  // False, with the default journal kept, where the file system cannot.
  bool useWriteAheadJournal();

  bool transactionBegin();
  // Takes the write lock at once, waiting for another connection's: a
  // transaction that reads before it writes cannot then fail on its first write.
  bool transactionBeginImmediate();
  bool transactionCommit();
  bool transactionRollback();

 private:
  struct Closer {
    void operator()(sqlite3* handle) const { sqlite3_close(handle); }
  };

  bool run(const char* sql);

  std::unique_ptr<sqlite3, Closer> handle_;
  std::string err_msg_;
  int32_t result_ = 1;
};

}  // namespace sql

#endif  // BRIXO_CORE_SQL_SQL_DATABASE_H_
