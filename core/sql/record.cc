/*
 * Holds one row of values and turns it into SQL. fields_ gives the names, types and order, values_
 * the data at the same positions, and appendValues and assignments walk the two together. The
 * inserts are built as a BoundStatement in the form the caller picks, or as plain text by the
 * toSql methods; the updates are text only. Setters by name find the position and pass it to the
 * setters by index.
 */
#include "core/sql/record.h"

#include "core/sql/sql_exception.h"

namespace sql {
namespace {

void AppendListed(std::string& list, const std::string& piece) {
  if (!list.empty()) list += ", ";
  list += piece;
}

}  // namespace

// Only the address of `fields` is kept, so the field set must outlive the record.
Record::Record(const FieldSet& fields)
    : fields_(&fields), values_(static_cast<size_t>(fields.count())) {}

// The row may get another width than the field set; getValue then returns null for fields beyond
// its end. A negative count gives an empty row.
void Record::initColumnCount(int count) {
  values_.resize(count > 0 ? static_cast<size_t>(count) : 0);
}

void Record::initColumnValue(int index, const char* text, field_type type) {
  if (Value* value = valueAt(index)) value->setValue(text, type);
}

// Null for an index outside the row, which makes the setters by index do nothing there. The
// setters by name throw for an unknown name instead, through fieldByName.
Value* Record::valueAt(int index) {
  if (index < 0 || index >= columnCount()) return nullptr;
  return &values_[static_cast<size_t>(index)];
}

const Value* Record::getValue(int index) const {
  if (index < 0 || index >= columnCount()) return nullptr;
  return &values_[static_cast<size_t>(index)];
}

const Value* Record::getValue(const std::string& name) const {
  const Field* field = fields_->getByName(name);
  return field != nullptr ? getValue(field->getIndex()) : nullptr;
}

// Looks for the field declared with kUseKey, not for one flagged as primary key: a row of kvTable,
// whose key column only has the flag, gives null.
const Value* Record::getKeyIdValue() const {
  for (int i = 0; i < fields_->count(); ++i) {
    if (fields_->getByIndex(i)->isKeyIdField()) return getValue(i);
  }
  return nullptr;
}

void Record::setNull(int index) {
  if (Value* value = valueAt(index)) value->setNull();
}

void Record::setString(int index, const std::string& text) {
  if (Value* value = valueAt(index)) value->setString(text);
}

void Record::setInteger(int index, int64_t number) {
  if (Value* value = valueAt(index)) value->setInteger(number);
}

void Record::setDouble(int index, double number) {
  if (Value* value = valueAt(index)) value->setDouble(number);
}

void Record::setBool(int index, bool flag) {
  if (Value* value = valueAt(index)) value->setBool(flag);
}

void Record::setTime(int index, const time& when) {
  if (Value* value = valueAt(index)) value->setTime(when);
}

const Field& Record::fieldByName(const std::string& name) const {
  const Field* field = fields_->getByName(name);
  if (field == nullptr) throw Exception("Record::fieldByName: field '" + name + "' not found");
  return *field;
}

void Record::setNull(const std::string& name) { setNull(fieldByName(name).getIndex()); }

void Record::setString(const std::string& name, const std::string& text) {
  setString(fieldByName(name).getIndex(), text);
}

void Record::setInteger(const std::string& name, int64_t number) {
  setInteger(fieldByName(name).getIndex(), number);
}

void Record::setDouble(const std::string& name, double number) {
  setDouble(fieldByName(name).getIndex(), number);
}

void Record::setBool(const std::string& name, bool flag) {
  setBool(fieldByName(name).getIndex(), flag);
}

void Record::setTime(const std::string& name, const time& when) {
  setTime(fieldByName(name).getIndex(), when);
}

std::string Record::toSql() const {
  BoundStatement list(BoundStatement::Form::kText);
  appendValues(list);
  return list.text();
}

// Values go out in field order, the order of the names insertInto writes before them. Fields
// beyond the row's end are left out, so the row needs a value for each field or the two lists
// differ in length.
void Record::appendValues(BoundStatement& statement) const {
  statement.reserve(statement.bindings().size() + values_.size());
  // The statement may already hold text, such as the opening of the insert, so its being empty
  // cannot tell whether a comma is due.
  bool first = true;
  for (int i = 0; i < fields_->count(); ++i) {
    const Field& field = *fields_->getByIndex(i);
    if (const Value* value = getValue(field.getIndex())) {
      if (!first) statement.append(", ");
      statement.appendValue(*value, field.getType());
      first = false;
    }
  }
}

// Lists each non-key column the row has a place for, whether or not a setter touched it, so an
// update overwrites all of them. The key is left out because it identifies the row.
std::string Record::assignments() const {
  std::string list;
  for (int i = 0; i < fields_->count(); ++i) {
    const Field& field = *fields_->getByIndex(i);
    if (field.isKeyIdField()) continue;
    if (const Value* value = getValue(field.getName())) {
      AppendListed(list, field.getName() + "=" + value->toSql(field.getType()));
    }
  }
  return list;
}

BoundStatement Record::insertInto(const char* verb, const std::string& table,
                                  BoundStatement::Form form) const {
  BoundStatement statement(form);
  statement.append(verb + ident(table) + " (" + fields_->toString() + ") values (");
  appendValues(statement);
  statement.append(")");
  return statement;
}

BoundStatement Record::insertStatement(const std::string& table, BoundStatement::Form form) const {
  return insertInto("insert into ", table, form);
}

BoundStatement Record::insertOrReplaceStatement(const std::string& table,
                                                BoundStatement::Form form) const {
  return insertInto("insert or replace into ", table, form);
}

// A SELECT without FROM yields one row when its condition holds and none otherwise, so the check
// and the insert are a single statement, and a match inserts nothing without being an error.
// `column` enters the SQL as it stands.
BoundStatement Record::insertIfNotExistsStatement(const std::string& table,
                                                  const std::string& column,
                                                  const std::string& value,
                                                  BoundStatement::Form form) const {
  BoundStatement statement(form);
  statement.append("INSERT INTO " + ident(table) + " (" + fields_->toString() + ") SELECT ");
  appendValues(statement);
  statement.append(" WHERE NOT EXISTS(SELECT 1 FROM " + ident(table) + " WHERE " + column + "=");
  statement.appendText(value);
  statement.append(")");
  return statement;
}

std::string Record::toSqlInsert(const std::string& table) const {
  return insertStatement(table, BoundStatement::Form::kText).text();
}

std::string Record::toSqlInsertOrReplace(const std::string& table) const {
  return insertOrReplaceStatement(table, BoundStatement::Form::kText).text();
}

std::string Record::toSqlInsertIfNotExists(const std::string& table, const std::string& column,
                                           const std::string& value) const {
  return insertIfNotExistsStatement(table, column, value, BoundStatement::Form::kText).text();
}

std::string Record::toSqlUpdate(const std::string& table) const {
  std::string sql = "update " + ident(table) + " set " + assignments();
  // Without a key field no condition is added, and the update applies to all rows of the table.
  if (const Value* key = getKeyIdValue()) sql += " where _ID = " + key->toSql(kTypeInteger);
  return sql;
}

std::string Record::toSqlUpdate(const std::string& table, const std::string& condition) const {
  return "update " + ident(table) + " set " + assignments() + " WHERE " + condition;
}

std::string Record::toString() const {
  std::string text;
  for (size_t i = 0; i < values_.size(); ++i) {
    // The test is on the position, not on empty text, so an empty first value keeps its separator:
    // an empty text and then a give |a.
    if (i > 0) text += "|";
    text += values_[i].toString();
  }
  return text;
}

// A column missing on either side counts as unequal, whereas equalsValues passes over it.
bool Record::equalsColumnValue(const Record* other, const std::string& name) const {
  if (other == nullptr) return false;
  const Value* mine = getValue(name);
  const Value* theirs = other->getValue(name);
  return mine != nullptr && theirs != nullptr && mine->equals(*theirs);
}

// Columns are matched by name and the key is left out, so rows stored under different keys can be
// equal. Only columns present in both records count; two records with none in common are equal.
bool Record::equalsValues(const Record* other) const {
  if (other == nullptr) return false;
  for (int i = 0; i < fields_->count(); ++i) {
    const Field& field = *fields_->getByIndex(i);
    if (field.isKeyIdField()) continue;
    const Value* mine = getValue(field.getName());
    const Value* theirs = other->getValue(field.getName());
    if (mine != nullptr && theirs != nullptr && !mine->equals(*theirs)) return false;
  }
  return true;
}

}  // namespace sql
