#ifndef BRIXO_CORE_SQL_RECORD_SET_H_
#define BRIXO_CORE_SQL_RECORD_SET_H_

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/sql/bound_statement.h"
#include "core/sql/field_set.h"
#include "core/sql/record.h"

namespace sql {

// One executed statement and the rows it returned. Rows it hands out stay
// valid until its next statement or close.
class RecordSet {
 public:
  explicit RecordSet(sqlite3* handle);
  RecordSet(sqlite3* handle, const FieldSet& fields);
  RecordSet(sqlite3* handle, const Field* fields);
  ~RecordSet();
  RecordSet(const RecordSet&) = delete;
  RecordSet& operator=(const RecordSet&) = delete;

  // Runs one SQL text; throws Exception("RecordSet::query: ...") on failure.
  bool query(const std::string& sql);
  // The same through the connection's prepared statement for the text, with
  // the statement's values bound; same rows, results and failures.
  bool query(const BoundStatement& statement);
  void close();

  bool isResult() const { return result_ == SQLITE_OK; }
  int count() const { return static_cast<int>(rows_.size()); }
  const Record* getRecord(int index) const;
  const Record* getTopRecord() const;
  const Value* getTopRecordFirstValue() const;
  const FieldSet& fields() const { return fields_; }
  std::string errMsg() const { return err_msg_; }
  std::string toString() const;

 private:
  static int OnRow(void* context, int columns, char** values, char** names);
  template <typename ColumnText>
  void AddRow(int columns, const ColumnText& column_text);
  int Step(sqlite3_stmt* statement, const BoundStatement& bound);
  [[noreturn]] void Fail(const std::string& message);

  sqlite3* handle_;
  std::string err_msg_;
  int32_t result_ = 1;
  FieldSet fields_;
  std::vector<Record> rows_;
};

}  // namespace sql

#endif  // BRIXO_CORE_SQL_RECORD_SET_H_
