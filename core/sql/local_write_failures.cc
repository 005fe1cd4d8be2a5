/*
 * Decides who hears of a failed statement. Report drops failures of a database without a file,
 * gives the others to the thread's innermost Hold if there is one, and otherwise keeps only folder
 * failures for Take. One mutex guards the state shared by the threads; the hold pointer is per
 * thread and needs no lock.
 */
#include "core/sql/local_write_failures.h"

#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "core/sql/sql_exception.h"

namespace brixo {
namespace {

struct Told {
  std::mutex mutex;
  std::set<std::string> folders;
  std::optional<LocalFileFailure> waiting;
  LocalWriteFailures::Listener listener;
};

Told& State() {
  static Told told;
  return told;
}

thread_local LocalWriteFailures::Hold* t_hold = nullptr;

// What the folder causes; a constraint or a busy lock is the statement's own.
bool IsFolderFailure(int code) {
  return code == SQLITE_FULL || code == SQLITE_IOERR || code == SQLITE_READONLY ||
         code == SQLITE_CANTOPEN || code == SQLITE_PERM;
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

}  // namespace

void LocalWriteFailures::Report(const sql::Exception& failure, sqlite3* handle) {
  const char* file = handle != nullptr ? sqlite3_db_filename(handle, "main") : nullptr;
  if (file == nullptr || *file == '\0') return;
  if (t_hold != nullptr) {
    if (!t_hold->failure_) t_hold->failure_ = LocalDatabase::Describe(failure, file);
    return;
  }
  if (!IsFolderFailure(failure.code())) return;
  Told& told = State();
  Listener listener;
  {
    std::lock_guard lock(told.mutex);
    // Files in one folder share an entry: after /a/x.db has failed, a failure of /a/y.db ends
    // here.
    if (!told.folders.insert(FolderOf(file)).second) return;
    told.waiting = LocalDatabase::Describe(failure, file);
    listener = told.listener;
  }
  // Called after the lock is released: a listener that calls Take would otherwise lock the same
  // mutex twice.
  if (listener) listener();
}

std::optional<LocalFileFailure> LocalWriteFailures::Take() {
  std::lock_guard lock(State().mutex);
  return std::exchange(State().waiting, std::nullopt);
}

void LocalWriteFailures::SetListener(Listener listener) {
  std::lock_guard lock(State().mutex);
  State().listener = std::move(listener);
}

LocalWriteFailures::Hold::Hold() : previous_(std::exchange(t_hold, this)) {}

// Holds nest, so they must end in reverse order, on the thread that made them.
LocalWriteFailures::Hold::~Hold() { t_hold = previous_; }

}  // namespace brixo
