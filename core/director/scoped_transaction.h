#ifndef BRIXO_CORE_DIRECTOR_SCOPED_TRANSACTION_H_
#define BRIXO_CORE_DIRECTOR_SCOPED_TRANSACTION_H_

namespace sql {
class Database;
}

namespace brixo {

// BEGIN IMMEDIATE on construction, COMMIT on Commit(), ROLLBACK when left
// uncommitted, so a statement that throws never leaves a transaction open.
// Every transaction of the caches writes, most after reading: holding the
// write lock from the start, it waits for another connection to the file
// (a replaced session still storing) instead of failing its first write.
// Take the database mutex before making one.
class ScopedTransaction {
 public:
  // Throws sql::Exception when BEGIN fails.
  explicit ScopedTransaction(sql::Database* database);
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
