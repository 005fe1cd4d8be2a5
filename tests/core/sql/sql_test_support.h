#ifndef BRIXO_TESTS_CORE_SQL_SQL_TEST_SUPPORT_H_
#define BRIXO_TESTS_CORE_SQL_SQL_TEST_SUPPORT_H_

#include <sqlite3.h>

#include <string>
#include <vector>

#include "core/sql/field.h"
#include "core/sql/record_set.h"
#include "core/sql/sql_database.h"
#include "support/test_environment.h"

namespace brixo::test {

// Every statement SQLite runs on the handle, as text with its bound values
// written in, or as the text it compiled (with a "?" for each bound value).
class StatementTrace {
 public:
  enum class Form { kExpanded, kPrepared };

  explicit StatementTrace(sqlite3* handle, Form form = Form::kExpanded)
      : handle_(handle), form_(form) {
    sqlite3_trace_v2(handle_, SQLITE_TRACE_STMT, &StatementTrace::OnTrace, this);
  }
  ~StatementTrace() { sqlite3_trace_v2(handle_, 0, nullptr, nullptr); }
  StatementTrace(const StatementTrace&) = delete;
  StatementTrace& operator=(const StatementTrace&) = delete;

  std::vector<std::string> Take() { return std::exchange(texts_, {}); }

 private:
  static int OnTrace(unsigned /*type*/, void* context, void* statement, void* /*text*/) {
    auto* trace = static_cast<StatementTrace*>(context);
    auto* ran = static_cast<sqlite3_stmt*>(statement);
    if (trace->form_ == Form::kPrepared) {
      trace->texts_.emplace_back(sqlite3_sql(ran));
      return 0;
    }
    char* expanded = sqlite3_expanded_sql(ran);
    trace->texts_.emplace_back(expanded != nullptr ? expanded : "");
    sqlite3_free(expanded);
    return 0;
  }

  sqlite3* handle_;
  Form form_;
  std::vector<std::string> texts_;
};

// A database file of its own in a fresh temporary folder.
class TempDatabase {
 public:
  TempDatabase() : path_(MakeTempDir("sql") + "/test.db") { database_.open(path_); }
  sql::Database& database() { return database_; }
  sqlite3* handle() { return database_.getHandle(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  sql::Database database_;
};

// The first column of every row a query returns, as text.
inline std::vector<std::string> ColumnTexts(sqlite3* handle, const std::string& query) {
  const sql::FieldSet column(std::vector<sql::Field>{sql::Field("text", sql::kTypeText)});
  sql::RecordSet rows(handle, column);
  rows.query(query);
  std::vector<std::string> texts;
  for (int i = 0; i < rows.count(); ++i)
    texts.push_back(rows.getRecord(i)->getValue(0)->asString());
  return texts;
}

// The sample table most tests use.
inline const sql::Field kSampleFields[] = {
    sql::Field(sql::kUseKey),
    sql::Field("title", sql::kTypeText, sql::kFlagNotNull),
    sql::Field("hits", sql::kTypeInteger),
    sql::Field(sql::kUseEnd),
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_CORE_SQL_SQL_TEST_SUPPORT_H_
