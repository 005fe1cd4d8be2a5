/*
 * Keeps pairs of strings in a SQLite table whose text primary key allows one row per key.
 * InitOrDie has to run first: until it has made table_, Set and Get return false and AllKeys
 * returns an empty list. Set writes through table_, while each read opens a table object of its
 * own on the same handle.
 */
#include "core/sql/kv_table.h"

#include "core/sql/sql_exception.h"
#include "core/utils/check.h"
#include "core/utils/log.h"

namespace brixo {
namespace {

const char kKvTableName[] = "kvTable";
const char kKey[] = "key";
const char kValue[] = "value";

const sql::Field definition_kv_table[] = {
    sql::Field(kKey, sql::kTypeText, sql::kFlagPrimaryKey),
    sql::Field(kValue, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(sql::kUseEnd),
};

std::string KeyIs(const std::string& key) { return std::string(kKey) + "=" + sql::lit(key); }

}  // namespace

KvTable::KvTable(sqlite3* handle) : handle_(handle) {}

KvTable::~KvTable() = default;

bool KvTable::InitOrDie() {
  table_ = std::make_unique<sql::Table>(handle_, kKvTableName, definition_kv_table);
  bool success = false;
  try {
    success = table_->exists() || table_->create();
  } catch (const sql::Exception& e) {
    log_error("KvTable::InitOrDie: %s", e.msg().c_str());
  }
  // An exception leaves success false, so a throw and a refused create end in the same check.
  return BRIXO_CHECK(success);
}

bool KvTable::Set(const std::string& key, const std::string& value) const {
  if (!table_) return false;
  try {
    if (value.empty()) return table_->deleteRecords(KeyIs(key));
    // The statement names no columns, so the values must follow the order in definition_kv_table.
    // A key already stored conflicts on the primary key, and its row is replaced.
    return table_->query("INSERT OR REPLACE INTO kvTable VALUES (" + sql::lit(key) + ", " +
                         sql::lit(value) + ")");
  } catch (const sql::Exception& e) {
    log_error("KvTable::Set: %s", e.msg().c_str());
    return false;
  }
}

// False stands for a missing key as well as for a failed read; *value is then left as it was.
bool KvTable::Get(const std::string& key, std::string* value) const {
  if (!table_) return false;
  // A table of its own: readers on several threads share no fetched rows.
  sql::Table table(handle_, kKvTableName, definition_kv_table);
  try {
    table.open(KeyIs(key));
  } catch (const sql::Exception&) {
    return false;
  }
  const sql::Record* row = table.getTopRecord();
  if (row == nullptr) return false;
  if (value != nullptr) {
    const sql::Value* stored = row->getValue(kValue);
    *value = stored != nullptr ? stored->asString() : std::string();
  }
  return true;
}

std::vector<std::string> KvTable::AllKeys() const {
  std::vector<std::string> keys;
  if (!table_) return keys;
  sql::Table table(handle_, kKvTableName, definition_kv_table);
  try {
    table.open();
  } catch (const sql::Exception&) {
    return keys;
  }
  for (int i = 0; i < table.recordCount(); ++i) {
    keys.push_back(table.getRecord(i)->getValue(kKey)->asString());
  }
  return keys;
}

}  // namespace brixo
