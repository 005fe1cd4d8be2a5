#include "core/sql/record_set.h"

#include "core/sql/sql_exception.h"

namespace sql {

RecordSet::RecordSet(sqlite3* handle) : RecordSet(handle, static_cast<const Field*>(nullptr)) {}

RecordSet::RecordSet(sqlite3* handle, const FieldSet& fields) : handle_(handle), fields_(fields) {}

RecordSet::RecordSet(sqlite3* handle, const Field* fields) : handle_(handle), fields_(fields) {}

RecordSet::~RecordSet() { close(); }

bool RecordSet::query(const std::string& sql) {
  close();
  // SQLite would stop reading at the NUL and run only the front of the text.
  if (sql.find('\0') != std::string::npos) {
    err_msg_ = "statement holds a NUL byte";
    throw Exception("RecordSet::query: " + err_msg_);
  }
  char* message = nullptr;
  result_ = sqlite3_exec(handle_, sql.c_str(), &RecordSet::OnRow, this, &message);
  if (result_ == SQLITE_OK) return true;
  if (message != nullptr) {
    err_msg_ = message;
    sqlite3_free(message);
  }
  throw Exception("RecordSet::query: " + err_msg_);
}

int RecordSet::OnRow(void* context, int columns, char** values, char** /*names*/) {
  // Nothing may unwind through SQLite: a failure here aborts the statement.
  try {
    static_cast<RecordSet*>(context)->AddRow(columns, values);
    return 0;
  } catch (...) {
    return 1;
  }
}

void RecordSet::AddRow(int columns, char** values) {
  Record row(fields_);
  row.initColumnCount(columns);
  for (int i = 0; i < columns; ++i) {
    // Matched by position; columns beyond the fields stay null.
    if (const Field* field = fields_.getByIndex(i)) {
      row.initColumnValue(i, values[i], field->getType());
    }
  }
  rows_.push_back(std::move(row));
}

void RecordSet::close() {
  err_msg_.clear();
  rows_.clear();
  result_ = 1;
}

const Record* RecordSet::getRecord(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  return &rows_[static_cast<size_t>(index)];
}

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
