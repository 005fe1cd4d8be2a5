#ifndef BRIXO_CORE_DIRECTOR_SCOPED_TRANSACTION_H_
#define BRIXO_CORE_DIRECTOR_SCOPED_TRANSACTION_H_

namespace sql {
class Database;
}

namespace brixo {

// BEGIN on construction, COMMIT on Commit(), ROLLBACK when left uncommitted,
// so a statement that throws never leaves a transaction open. Take the
// database mutex before making one.
class ScopedTransaction {
 public:
  enum class Begin { kDeferred, kImmediate };

  // Throws sql::Exception when BEGIN fails.
  explicit ScopedTransaction(sql::Database* database, Begin begin = Begin::kDeferred);
  ~ScopedTransaction();
  ScopedTransaction(const ScopedTransaction&) = delete;
  ScopedTransaction& operator=(const ScopedTransaction&) = delete;

  // Throws sql::Exception when COMMIT fails; the destructor then rolls back.
  bool Commit();

 private:
  sql::Database* database_;
  bool finished_ = false;
};

}  // namespace brixo

#endif  // BRIXO_CORE_DIRECTOR_SCOPED_TRANSACTION_H_
