#ifndef BRIXO_CORE_SQL_RECORD_H_
#define BRIXO_CORE_SQL_RECORD_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/sql/bound_statement.h"
#include "core/sql/field_set.h"
#include "core/sql/value.h"

namespace sql {

// One row: a value per column position over a field set that outlives it.
class Record {
 public:
  explicit Record(const FieldSet& fields);
  Record(const FieldSet&& fields) = delete;

  const FieldSet& fields() const { return *fields_; }
  int columnCount() const { return static_cast<int>(values_.size()); }
  void initColumnCount(int count);
  void initColumnValue(int index, const char* text, field_type type);

  // Null when there is no such position or field.
  const Value* getValue(int index) const;
  const Value* getValue(const std::string& name) const;
  const Value* getKeyIdValue() const;

  // By position: nothing happens when there is no value there.
  void setNull(int index);
  void setString(int index, const std::string& value);
  void setInteger(int index, int64_t value);
  void setDouble(int index, double value);
  void setBool(int index, bool value);
  void setTime(int index, const time& value);

  // By name: throws Exception when the field set has no such field.
  void setNull(const std::string& name);
  void setString(const std::string& name, const std::string& value);
  void setInteger(const std::string& name, int64_t value);
  void setDouble(const std::string& name, double value);
  void setBool(const std::string& name, bool value);
  void setTime(const std::string& name, const time& value);
  const Field& fieldByName(const std::string& name) const;

  // The value list of an insert.
  std::string toSql() const;
  std::string toSqlInsert(const std::string& table) const;
  std::string toSqlInsertOrReplace(const std::string& table) const;
  std::string toSqlInsertIfNotExists(const std::string& table, const std::string& column,
                                     const std::string& value) const;
  std::string toSqlUpdate(const std::string& table) const;
  std::string toSqlUpdate(const std::string& table, const std::string& condition) const;
  // The same statements with the values to be bound.
  BoundStatement insertStatement(const std::string& table, BoundStatement::Form form) const;
  BoundStatement insertOrReplaceStatement(const std::string& table,
                                          BoundStatement::Form form) const;
  BoundStatement insertIfNotExistsStatement(const std::string& table, const std::string& column,
                                            const std::string& value,
                                            BoundStatement::Form form) const;

  std::string toString() const;
  bool equalsColumnValue(const Record* other, const std::string& name) const;
  bool equalsValues(const Record* other) const;

 private:
  Value* valueAt(int index);
  void appendValues(BoundStatement& statement) const;
  BoundStatement insertInto(const char* verb, const std::string& table,
                            BoundStatement::Form form) const;
  std::string assignments() const;

  const FieldSet* fields_;
  std::vector<Value> values_;
};

}  // namespace sql

#endif  // BRIXO_CORE_SQL_RECORD_H_
