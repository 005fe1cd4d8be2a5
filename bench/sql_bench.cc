/*
 * Times the sql table layer against plain sqlite3_exec calls for adding 10,000 rows in a
 * transaction and for reading 20,000 rows. The insert benchmarks each create a database of their
 * own and empty its table off the clock between iterations, while the read benchmarks share one
 * that is filled on first use. All rows come from MessageRow, so both sides of a comparison handle
 * the same values.
 */
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/bench_ratio.h"
#include "core/sql/sql_database.h"
#include "core/sql/table.h"

namespace {

// The kUseEnd entry stays last, so a new column goes before it and needs a value in MessageRow to
// be filled.
const sql::Field kMessageFields[] = {
    sql::Field(sql::kUseKey),
    sql::Field("msg_id", sql::kTypeText, sql::kFlagNotNull),
    sql::Field("uid", sql::kTypeText),
    sql::Field("text", sql::kTypeText),
    sql::Field("created", sql::kTypeTime),
    sql::Field("state", sql::kTypeInteger),
    sql::Field(sql::kUseEnd),
};

constexpr int kInsertRows = 10000;
constexpr int kFetchRows = 20000;

std::string FreshDatabasePath() {
  static const std::string folder = [] {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/brixo-bench-XXXXXX";
    // mkdtemp replaces the X's inside pattern itself, so on success pattern holds the real folder
    // name. On failure the files go straight to /tmp.
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string("/tmp");
  }();
  static int counter = 0;
  const std::string path = folder + "/bench-" + std::to_string(++counter) + ".db";
  // The counter makes names differ only within one process, so in the /tmp fallback an earlier run
  // may have left the same bench-1.db behind.
  std::filesystem::remove(path);
  return path;
}

sql::Record MessageRow(const sql::FieldSet& fields, int i) {
  sql::Record row(fields);
  row.setString("msg_id", "m" + std::to_string(i));
  row.setString("uid", "5f2b7c1e9a0d4e3b8c6a1f2e3d4c5b6a");
  row.setString("text", "Hello <@all>, it's message " + std::to_string(i));
  row.setTime("created", sql::time(1700000000 + i));
  row.setInteger("state", i % 3);
  return row;
}

struct BenchDatabase {
  BenchDatabase() {
    // The table takes the database handle, so the database is opened before the table is built.
    database.open(FreshDatabasePath());
    table = std::make_unique<sql::Table>(database.getHandle(), "message_bench", kMessageFields);
    table->create();
  }
  sql::Database database;
  // Declared after database so that it is destroyed first, while the database whose handle it was
  // given still exists.
  std::unique_ptr<sql::Table> table;
};

void Exec(sqlite3* handle, const std::string& sql) {
  sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr);
}

void BM_AddRecordInTransaction(benchmark::State& state) {
  BenchDatabase db;
  std::vector<sql::Record> rows;
  for (int i = 0; i < kInsertRows; ++i) rows.push_back(MessageRow(db.table->fields(), i));
  for (auto _ : state) {
    db.database.transactionBegin();
    for (const sql::Record& row : rows) db.table->addRecord(&row);
    db.database.transactionCommit();
    state.PauseTiming();
    db.table->deleteRecords("");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AddRecordInTransaction)->Unit(benchmark::kMillisecond);

void BM_ExecInsertTextsInTransaction(benchmark::State& state) {
  BenchDatabase db;
  std::vector<std::string> texts;
  for (int i = 0; i < kInsertRows; ++i) {
    // The texts are made ahead of the loop, so no formatting is timed. SQLite still has to parse
    // and compile each one as it runs.
    texts.push_back(MessageRow(db.table->fields(), i).toSqlInsert("message_bench"));
  }
  sqlite3* handle = db.database.getHandle();
  for (auto _ : state) {
    Exec(handle, "BEGIN TRANSACTION");
    for (const std::string& text : texts) Exec(handle, text);
    Exec(handle, "COMMIT TRANSACTION");
    state.PauseTiming();
    Exec(handle, "delete from message_bench");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ExecInsertTextsInTransaction)->Unit(benchmark::kMillisecond);

BenchDatabase& FilledDatabase() {
  static BenchDatabase db;
  // A static initializer runs once, so repeated calls, from either read benchmark, find the rows
  // already there and do not add another 20,000.
  static const bool filled = [] {
    db.database.transactionBegin();
    for (int i = 0; i < kFetchRows; ++i) {
      const sql::Record row = MessageRow(db.table->fields(), i);
      db.table->addRecord(&row);
    }
    return db.database.transactionCommit();
  }();
  benchmark::DoNotOptimize(filled);
  return db;
}

void BM_OpenAllRows(benchmark::State& state) {
  sql::Table& table = *FilledDatabase().table;
  for (auto _ : state) {
    table.open();
    benchmark::DoNotOptimize(table.recordCount());
  }
}
BENCHMARK(BM_OpenAllRows)->Unit(benchmark::kMillisecond);

// Returning 0 tells sqlite3_exec to go on; any other value would abort the query at the first row.
int IgnoreRow(void*, int, char**, char**) { return 0; }

void BM_ExecSelectAllEmptyCallback(benchmark::State& state) {
  sqlite3* handle = FilledDatabase().database.getHandle();
  for (auto _ : state) {
    // Even for an empty callback sqlite3_exec fetches every column as text, so this baseline
    // covers reading the rows but not keeping them.
    sqlite3_exec(handle, "select * from message_bench", &IgnoreRow, nullptr, nullptr);
  }
}
BENCHMARK(BM_ExecSelectAllEmptyCallback)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return brixo::bench::RunWithRatios(
      argc, argv,
      {{"10,000 addRecord / bare exec of insert texts", "BM_AddRecordInTransaction",
        "BM_ExecInsertTextsInTransaction", 2.0},
       {"open 20,000 rows / bare select with empty callback", "BM_OpenAllRows",
        "BM_ExecSelectAllEmptyCallback", 10.0}});
}
