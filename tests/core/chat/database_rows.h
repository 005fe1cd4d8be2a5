#ifndef BRIXO_TESTS_CORE_CHAT_DATABASE_ROWS_H_
#define BRIXO_TESTS_CORE_CHAT_DATABASE_ROWS_H_

#include <sqlite3.h>

#include <string>
#include <vector>

namespace brixo::test {

using Rows = std::vector<std::vector<std::string>>;

// Runs `sql` over a connection of its own, so the file is checked as it is on
// disk; NULL reads as "NULL".
inline Rows QueryRows(const std::string& path, const std::string& sql) {
  Rows rows;
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_exec(
        handle, sql.c_str(),
        [](void* out, int count, char** values, char**) {
          std::vector<std::string> row;
          for (int i = 0; i < count; ++i) row.emplace_back(values[i] ? values[i] : "NULL");
          static_cast<Rows*>(out)->push_back(row);
          return 0;
        },
        &rows, nullptr);
  }
  sqlite3_close(handle);
  return rows;
}

}  // namespace brixo::test

#endif  // BRIXO_TESTS_CORE_CHAT_DATABASE_ROWS_H_
