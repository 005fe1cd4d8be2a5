#ifndef BRIXO_CORE_SQL_TABLE_H_
#define BRIXO_CORE_SQL_TABLE_H_

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/sql/field_set.h"
#include "core/sql/record.h"
#include "core/sql/record_set.h"

namespace sql {

// One table declared by a field array. Fetches replace the rows it holds;
// statements that change data run apart and leave them in place. Every
// failing statement throws Exception. Conditions, orders and query texts go
// in verbatim: texts inside them must be written with lit().
class Table {
 public:
  Table(sqlite3* handle, const std::string& name, const Field* fields);
  Table(sqlite3* handle, const std::string& name, const FieldSet& fields);
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const std::string& name() const { return name_; }
  const FieldSet& fields() const { return record_set_.fields(); }
  sqlite3* getHandle() const { return handle_; }
  std::string errMsg() const { return record_set_.errMsg(); }
  int recordCount() const { return record_set_.count(); }
  const Record* getRecord(int index) const { return record_set_.getRecord(index); }
  const Record* getTopRecord() const { return record_set_.getRecord(0); }
  std::string getDefinition() const;
  std::string toString() const;

  // Leaves an existing table of this name as it is.
  bool create();
  bool exists();
  bool query(const std::string& sql);
  bool open();
  bool open(const std::string& condition);
  bool open(const std::string& condition, const std::string& order);
  bool open(const std::string& condition, const std::string& order, bool ascending);
  // "select * from NAME where " and the condition, its values bound.
  bool openWhere(const BoundStatement& condition);
  const Record* getRecordByKeyId(int64_t id);
  int totalRecordCount();

  // A null row runs nothing and gives false.
  bool addRecord(const Record* row);
  bool addOrReplaceRecord(const Record* row);
  bool addRecordIfNotExists(const Record* row, const std::string& column, const std::string& value);
  bool updateRecord(const Record* row);
  bool updateRecord(const Record* row, const std::string& condition);
  bool deleteRecords(const std::string& condition);
  // "delete from NAME where " and the condition, its values bound.
  bool deleteWhere(const BoundStatement& condition);
  bool truncate();
  bool remove();
  // Runs nothing and creates no index; managers call it after create().
  bool createIndex(const std::string& index_name, const std::string& column_name);
  bool copyRecords(const Table& source);
  bool backup(Table& source);

  // The names of the database's tables.
  static std::vector<std::string> names(sqlite3* handle);
  static std::unique_ptr<Table> createFromDefinition(sqlite3* handle, const std::string& name,
                                                     const std::string& definition);

 private:
  bool change(const std::string& sql);
  bool change(const BoundStatement& statement);
  // The first value of the first row, read as an integer; false when none came back.
  bool readCount(const BoundStatement& statement, int64_t* count) const;
  std::string selectAll() const;

  sqlite3* handle_;
  std::string name_;
  RecordSet record_set_;
};

}  // namespace sql

#endif  // BRIXO_CORE_SQL_TABLE_H_
