/*
 * Runs one statement on a connection it does not own and holds the returned rows in memory. Both
 * forms of query first call close(), then pass each row to AddRow, and end with result_ at
 * SQLITE_OK or in Fail, which throws. A plain text goes through sqlite3_exec and OnRow, a bound
 * one through the connection's cached statement and Step. Rows refer to fields_, so they must not
 * outlive the set.
 */
#include "core/sql/record_set.h"

#include "core/sql/local_write_failures.h"
#include "core/sql/sql_exception.h"
#include "core/sql/statement_cache.h"

namespace sql {

// The cast picks the overload taking a Field pointer.
RecordSet::RecordSet(sqlite3* handle) : RecordSet(handle, static_cast<const Field*>(nullptr)) {}

RecordSet::RecordSet(sqlite3* handle, const FieldSet& fields) : handle_(handle), fields_(fields) {}

RecordSet::RecordSet(sqlite3* handle, const Field* fields) : handle_(handle), fields_(fields) {}

RecordSet::~RecordSet() { close(); }

namespace {

constexpr char kNulMessage[] = "statement holds a NUL byte";

// Leaves the statement ready for the next use, whatever happened, and lets go
// of the bound texts it points at.
class ResetOnExit {
 public:
  explicit ResetOnExit(sqlite3_stmt* statement) : statement_(statement) {}
  ~ResetOnExit() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  ResetOnExit(const ResetOnExit&) = delete;
  ResetOnExit& operator=(const ResetOnExit&) = delete;

 private:
  sqlite3_stmt* statement_;
};

}  // namespace

template <typename ColumnText>
void RecordSet::AddRow(int columns, const ColumnText& column_text) {
  Record row(fields_);
  row.initColumnCount(columns);
  for (int i = 0; i < columns; ++i) {
    // Matched by position; columns beyond the fields stay null.
    if (const Field* field = fields_.getByIndex(i)) {
      row.initColumnValue(i, column_text(i), field->getType());
    }
  }
  rows_.push_back(std::move(row));
}

void RecordSet::Fail(const std::string& message) {
  err_msg_ = message;
  // The mask cuts an extended code to its primary one: 778, a failed write, becomes 10,
  // SQLITE_IOERR.
  const Exception failure("RecordSet::query: " + err_msg_, result_ & 0xff,
                          handle_ != nullptr ? sqlite3_system_errno(handle_) : 0);
  brixo::LocalWriteFailures::Report(failure, handle_);
  throw failure;
}

bool RecordSet::query(const std::string& sql) {
  close();
  // SQLite would stop reading at the NUL and run only the front of the text.
  if (sql.find('\0') != std::string::npos) Fail(kNulMessage);
  char* message = nullptr;
  // A row that OnRow rejects makes sqlite3_exec stop with SQLITE_ABORT, so it ends in Fail too.
  result_ = sqlite3_exec(handle_, sql.c_str(), &RecordSet::OnRow, this, &message);
  if (result_ == SQLITE_OK) return true;
  std::string text;
  if (message != nullptr) {
    text = message;
    sqlite3_free(message);
  }
  Fail(text);
}

bool RecordSet::query(const BoundStatement& bound) {
  close();
  // The same refusal as for a text, so both forms store the same.
  if (bound.holdsNul()) Fail(kNulMessage);
  sqlite3_stmt* statement = StatementCache::ForConnection(handle_).prepare(bound.text(), &result_);
  if (statement == nullptr) {
    // prepare reports SQLITE_MISUSE for a text with no statement or with more than blanks after
    // the first, which the connection's own message does not describe.
    Fail(result_ == SQLITE_MISUSE ? "statement is not one statement" : sqlite3_errmsg(handle_));
  }
  const ResetOnExit reset(statement);
  result_ = Step(statement, bound);
  if (result_ == SQLITE_OK) return true;
  // The message is read before the exception unwinds and the reset guard runs.
  Fail(sqlite3_errmsg(handle_));
}

int RecordSet::Step(sqlite3_stmt* statement, const BoundStatement& bound) {
  int position = 1;
  for (const Binding& binding : bound.bindings()) {
    // SQLite numbers parameters from 1, so the first binding goes to position 1.
    const int result = binding.bindTo(statement, position++);
    if (result != SQLITE_OK) return result;
  }
  const auto column_text = [statement](int column) {
    // Null for an SQL NULL, as in the values OnRow gets; the pointer lasts only until the next
    // step or reset.
    return reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  };
  for (;;) {
    const int result = sqlite3_step(statement);
    if (result == SQLITE_DONE) return SQLITE_OK;
    if (result != SQLITE_ROW) return result;
    AddRow(sqlite3_column_count(statement), column_text);
  }
}

int RecordSet::OnRow(void* context, int columns, char** values, char** /*names*/) {
  // Nothing may unwind through SQLite: a failure here aborts the statement.
  try {
    static_cast<RecordSet*>(context)->AddRow(columns, [values](int i) { return values[i]; });
    return 0;
  } catch (...) {
    return 1;
  }
}

void RecordSet::close() {
  err_msg_.clear();
  rows_.clear();
  // Any value but SQLITE_OK keeps isResult() false until a statement has succeeded.
  result_ = 1;
}

const Record* RecordSet::getRecord(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  return &rows_[static_cast<size_t>(index)];
}

// Rows read before a step failed stay in rows_, so the result is checked here; getRecord checks
// only the index.
const Record* RecordSet::getTopRecord() const { return isResult() ? getRecord(0) : nullptr; }

const Value* RecordSet::getTopRecordFirstValue() const {
  const Record* top = getTopRecord();
  return top != nullptr ? top->getValue(0) : nullptr;
}

std::string RecordSet::toString() const {
  std::string text;
  for (size_t i = 0; i < rows_.size(); ++i) {
    text += std::to_string(i + 1) + ". " + rows_[i].toString() + "\r\n";
  }
  return text;
}

}  // namespace sql
