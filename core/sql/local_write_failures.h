#ifndef BRIXO_CORE_SQL_LOCAL_WRITE_FAILURES_H_
#define BRIXO_CORE_SQL_LOCAL_WRITE_FAILURES_H_

#include <sqlite3.h>

#include <functional>
#include <optional>

#include "core/sql/local_database.h"

namespace sql {
class Exception;
}

namespace brixo {

// A write of the local files that failed for the folder's sake (a full disk,
// an I/O error, a folder made read-only) is told once for each folder: the
// session goes on from what is stored and from memory. Any thread.
class LocalWriteFailures {
 public:
  using Listener = std::function<void()>;

  // Every failed statement comes here; keeps the first failure of a folder
  // that is the folder's, not the statement's.
  static void Report(const sql::Exception& failure, sqlite3* handle);
  // The failure waiting to be told, once.
  static std::optional<LocalFileFailure> Take();
  // Heard on the reporting thread whenever a failure comes to wait; empty
  // for none.
  static void SetListener(Listener listener);

  // While one lives on a thread, that thread's failures are kept for it
  // alone, told before or not: its holder tells them with its own outcome.
  // It keeps a failure of any kind, a busy lock or a constraint too: a batch
  // write whose statement failed was rolled back, whatever the cause.
  class Hold {
   public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    // The first failure since the hold began.
    const std::optional<LocalFileFailure>& failure() const { return failure_; }

   private:
    friend class LocalWriteFailures;
    Hold* previous_;
    std::optional<LocalFileFailure> failure_;
  };
};

}  // namespace brixo

#endif  // BRIXO_CORE_SQL_LOCAL_WRITE_FAILURES_H_
