#include "core/director/scoped_transaction.h"

#include "core/sql/sql_database.h"
#include "core/sql/sql_exception.h"
#include "core/utils/log.h"

namespace brixo {

ScopedTransaction::ScopedTransaction(sql::Database* database) : database_(database) {
  database_->transactionBeginImmediate();
}

ScopedTransaction::~ScopedTransaction() {
  if (finished_) return;
  try {
    database_->transactionRollback();
  } catch (const sql::Exception& e) {
    // SQLite may already have rolled back by itself after the failure.
    log_warning("Rollback failed: %s", e.msg().c_str());
  }
}

bool ScopedTransaction::Commit() {
  const bool ok = database_->transactionCommit();
  finished_ = true;
  return ok;
}

}  // namespace brixo
