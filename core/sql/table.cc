/*
 * Builds SQL text for one SQLite table and runs it through two kinds of record set. The open and
 * query calls fill the member record_set_, from which recordCount() and getRecord() then read.
 * Adding, updating, deleting by condition and counting go through change() or readCount(), which
 * use a RecordSet of their own, so a loop over fetched rows can write to the same table. backup()
 * ties both together: it fetches the source's rows and adds them here one by one.
 */
#include "core/sql/table.h"

namespace sql {

Table::Table(sqlite3* handle, const std::string& name, const Field* fields)
    : handle_(handle), name_(name), record_set_(handle, fields) {}

Table::Table(sqlite3* handle, const std::string& name, const FieldSet& fields)
    : handle_(handle), name_(name), record_set_(handle, fields) {}

std::string Table::getDefinition() const {
  return "CREATE TABLE " + ident(name_) + " (" + fields().getDefinition() + ")";
}

std::string Table::toString() const {
  std::string text;
  // Numbers start at 1 while field indexes start at 0. The break goes before each line but the
  // first, so two fields give "1. ...\r\n2. ..." with no break at the end.
  for (int i = 0; i < fields().count(); ++i) {
    if (i > 0) text += "\r\n";
    text += std::to_string(i + 1) + ". " + fields().getByIndex(i)->getDefinition();
  }
  return text;
}

bool Table::readCount(const BoundStatement& sql, int64_t* count) const {
  RecordSet statement(handle_, fields());
  statement.query(sql);
  // The value belongs to the local statement, so it has to be read before this method returns.
  const Value* value = statement.getTopRecordFirstValue();
  if (value == nullptr) return false;
  *count = value->asInteger();
  return true;
}

bool Table::change(const std::string& sql) {
  // Nothing comes back from a change, so the statement needs no fields.
  RecordSet statement(handle_);
  return statement.query(sql);
}

bool Table::change(const BoundStatement& sql) {
  RecordSet statement(handle_);
  return statement.query(sql);
}

std::string Table::selectAll() const { return "select * from " + ident(name_); }

bool Table::create() {
  // The definition carries no "if not exists", so SQLite would refuse a second CREATE TABLE for
  // the same name; this check makes create() repeatable.
  if (exists()) return true;
  return record_set_.query(getDefinition());
}

bool Table::exists() {
  int64_t count = 0;
  BoundStatement statement;
  // count(*) gives one row even when nothing matches, so a missing table reads as 0 and not as a
  // missing value.
  statement.append("select count(*) from sqlite_master where type = 'table' and name = ")
      .appendText(name_);
  return readCount(statement, &count) && count > 0;
}

std::vector<std::string> Table::names(sqlite3* handle) {
  // sqlite_master is read as a table with one text field, matching the single column the query
  // selects; getValue(0) below relies on that.
  Table schema(handle, "sqlite_master", FieldSet({Field("name", kTypeText)}));
  std::vector<std::string> names;
  if (!schema.query("select name from sqlite_master where type = 'table'")) return names;
  for (int i = 0; i < schema.recordCount(); ++i) {
    names.push_back(schema.getRecord(i)->getValue(0)->asString());
  }
  return names;
}

bool Table::query(const std::string& sql) { return record_set_.query(sql); }

bool Table::open() { return record_set_.query(selectAll()); }

bool Table::open(const std::string& condition) { return open(condition, ""); }

bool Table::open(const std::string& condition, const std::string& order) {
  std::string sql = selectAll();
  if (!condition.empty()) sql += " where " + condition;
  if (!order.empty()) sql += " order by " + order;
  return record_set_.query(sql);
}

bool Table::open(const std::string& condition, const std::string& order, bool ascending) {
  // An empty order would otherwise become " ASC" and be taken for a real one. The direction joins
  // only the last column: "a, b" with false gives "order by a, b DESC", which sorts a ascending.
  if (order.empty()) return open(condition, order);
  return open(condition, order + (ascending ? " ASC" : " DESC"));
}

bool Table::openWhere(const BoundStatement& condition) {
  BoundStatement statement;
  // The condition must not be empty, because " where " is written regardless.
  statement.append(selectAll() + " where ").appendStatement(condition);
  return record_set_.query(statement);
}

const Record* Table::getRecordByKeyId(int64_t id) {
  record_set_.query(selectAll() + " where _ID = " + std::to_string(id));
  return record_set_.getRecord(0);
}

int Table::totalRecordCount() {
  int64_t count = 0;
  if (!readCount(BoundStatement().append("select count(*) from " + ident(name_)), &count)) {
    // -1 keeps a count that could not be read apart from an empty table, which gives 0.
    return -1;
  }
  return static_cast<int>(count);
}

bool Table::addRecord(const Record* row) {
  return row != nullptr && change(row->insertStatement(name_, BoundStatement::Form::kBound));
}

bool Table::addOrReplaceRecord(const Record* row) {
  return row != nullptr &&
         change(row->insertOrReplaceStatement(name_, BoundStatement::Form::kBound));
}

bool Table::addRecordIfNotExists(const Record* row, const std::string& column,
                                 const std::string& value) {
  return row != nullptr && change(row->insertIfNotExistsStatement(name_, column, value,
                                                                  BoundStatement::Form::kBound));
}

bool Table::updateRecord(const Record* row) {
  return row != nullptr && change(row->toSqlUpdate(name_));
}

bool Table::updateRecord(const Record* row, const std::string& condition) {
  return row != nullptr && change(row->toSqlUpdate(name_, condition));
}

bool Table::deleteRecords(const std::string& condition) {
  std::string sql = "delete from " + ident(name_);
  // An empty condition deletes every row; deleteWhere() has no such form.
  if (!condition.empty()) sql += " where " + condition;
  return change(sql);
}

bool Table::deleteWhere(const BoundStatement& condition) {
  BoundStatement statement;
  statement.append("delete from " + ident(name_) + " where ").appendStatement(condition);
  return change(statement);
}

bool Table::truncate() { return record_set_.query("delete from " + ident(name_)); }

bool Table::remove() { return record_set_.query("drop table " + ident(name_)); }

bool Table::createIndex(const std::string& /*index_name*/, const std::string& /*column_name*/) {
  return true;
}

bool Table::copyRecords(const Table& source) {
  // Copies just the rows the source has fetched, so the source must be opened first. The first
  // failure ends the loop without undoing the rows already added.
  for (int i = 0; i < source.recordCount(); ++i) {
    if (!addRecord(source.getRecord(i))) return false;
  }
  return true;
}

bool Table::backup(Table& source) {
  // An old copy is dropped so that create() builds the table with the current fields; leftover
  // rows would also make the totals compared below differ.
  if (exists()) remove();
  if (!create() || !source.open() || !copyRecords(source)) return false;
  return source.totalRecordCount() == totalRecordCount();
}

std::unique_ptr<Table> Table::createFromDefinition(sqlite3* handle, const std::string& name,
                                                   const std::string& definition) {
  std::unique_ptr<FieldSet> fields = FieldSet::createFromDefinition(definition);
  if (!fields) return nullptr;
  return std::make_unique<Table>(handle, name, *fields);
}

}  // namespace sql
