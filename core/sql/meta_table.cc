/*
 * Stores two version numbers in one SQLite row. InitOrDie must come first: it makes table_, fills
 * the row only when the table is new, and remembers its arguments. The getters read the row again
 * on each call through ReadFirst; the setters read the current number first and pass it to
 * UpdateWhere to select the row to change.
 */
#include "core/sql/meta_table.h"

#include <string>

#include "core/sql/sql_exception.h"
#include "core/utils/check.h"
#include "core/utils/log.h"

namespace brixo {
namespace {

const char kMetaTableName[] = "metaTable";
const char kVersion[] = "version";
const char kCompatitableVersion[] = "compatitableVersion";

const sql::Field definition_meta_table[] = {
    sql::Field(sql::kUseKey),
    sql::Field(kVersion, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(kCompatitableVersion, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(sql::kUseEnd),
};

}  // namespace

MetaTable::MetaTable(sqlite3* handle) : handle_(handle) {}

MetaTable::~MetaTable() = default;

bool MetaTable::InitOrDie(int version, int compatible_version) {
  version_ = version;
  compatible_version_ = compatible_version;
  table_ = std::make_unique<sql::Table>(handle_, kMetaTableName, definition_meta_table);
  try {
    // An existing table is left alone, so the stored numbers can differ from the remembered ones:
    // after InitOrDie(5, 3) over a row of 4 and 2, GetVersion still gives 4.
    if (table_->exists()) return true;
    bool success = table_->create();
    if (!BRIXO_CHECK(success)) return false;
    sql::Record row(table_->fields());
    row.setInteger(kVersion, version);
    row.setInteger(kCompatitableVersion, compatible_version);
    success = table_->addRecord(&row);
    return BRIXO_CHECK(success);
  } catch (const sql::Exception& e) {
    log_error("MetaTable::InitOrDie: %s", e.msg().c_str());
    const bool success = false;
    return BRIXO_CHECK(success);
  }
}

// Gives -1 before InitOrDie, after a failed read, for an empty table and for an unknown column; a
// caller cannot tell these apart.
int MetaTable::ReadFirst(const char* column) {
  if (!table_) return -1;
  try {
    table_->open();
  } catch (const sql::Exception&) {
    return -1;
  }
  const sql::Record* row = table_->getTopRecord();
  const sql::Value* value = row != nullptr ? row->getValue(column) : nullptr;
  return value != nullptr ? static_cast<int>(value->asInteger()) : -1;
}

int MetaTable::GetVersion() { return ReadFirst(kVersion); }

int MetaTable::GetCompatibleVersion() { return ReadFirst(kCompatitableVersion); }

// A row is changed only where `column` still holds `current`; if the read before gave -1, a row
// holding another number does not match. A failure is logged, not returned.
void MetaTable::UpdateWhere(const char* column, int current, int version, int compatible_version) {
  if (!table_) return;
  sql::Record row(table_->fields());
  row.setInteger(kVersion, version);
  row.setInteger(kCompatitableVersion, compatible_version);
  try {
    table_->updateRecord(&row, std::string(column) + "=" + sql::lit(std::to_string(current)));
  } catch (const sql::Exception& e) {
    log_error("MetaTable: cannot update %s: %s", column, e.msg().c_str());
  }
}

void MetaTable::SetVersion(int version) {
  UpdateWhere(kVersion, GetVersion(), version, compatible_version_);
}

void MetaTable::SetCompatibleVersion(int compatible_version) {
  UpdateWhere(kCompatitableVersion, GetCompatibleVersion(), version_, compatible_version);
}

// A database that cannot be read counts as one without the table.
bool MetaTable::DoesTableExist(sqlite3* handle) {
  sql::Table table(handle, kMetaTableName, definition_meta_table);
  try {
    return table.exists();
  } catch (const sql::Exception&) {
    return false;
  }
}

}  // namespace brixo
