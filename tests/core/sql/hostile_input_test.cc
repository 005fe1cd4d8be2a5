/*
 * Feeds the SQL layer names, values and statement pieces that could break out of their place in a
 * statement, and checks that they are kept as plain data or refused with an exception. Effects are
 * checked from two sides: by reading rows back through sql::Table, and by asking sqlite_master for
 * the tables that really exist. ExceptionOf turns a thrown sql::Exception into its text, so that
 * error wording can be compared in one expression. Tests that need a database make their own, so
 * none depends on another's tables.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/sql/sql_exception.h"
#include "core/sql/table.h"
#include "sql_test_support.h"

namespace brixo::test {
namespace {

// The kUseKey entry becomes the _ID key column; kUseEnd closes the list and adds no column.
const sql::Field kNoteFields[] = {
    sql::Field(sql::kUseKey),
    sql::Field("body", sql::kTypeText, sql::kFlagNotNull),
    sql::Field("hits", sql::kTypeInteger),
    sql::Field(sql::kUseEnd),
};

std::vector<std::string> TableNames(sqlite3* handle) {
  return ColumnTexts(handle, "select name from sqlite_master where type = 'table' order by name");
}

// Only sql::Exception is caught; another exception type passes through and fails the test. The
// fixed text returned when nothing is thrown cannot match an expected message by accident.
std::string ExceptionOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const sql::Exception& e) {
    return e.msg();
  }
  return "(no exception)";
}

TEST(HostileInputTest, OddTableNamesAndValuesStayIntact) {
  TempDatabase db;
  const std::vector<std::string> names = {"message_a'b-\"c",
                                          "message_x; DROP TABLE keep; --",
                                          "message_with blank",
                                          "message_\xc3\xa9t\xc3\xa9",
                                          "order",
                                          "1abc",
                                          "message_42"};
  // This table is the witness: one of the names below contains a DROP TABLE for it, and its single
  // row must still be counted at the end.
  sql::Table keep(db.handle(), "keep", kNoteFields);
  ASSERT_TRUE(keep.create());
  sql::Record kept(keep.fields());
  kept.setString("body", "untouched");
  ASSERT_TRUE(keep.addRecord(&kept));

  for (const std::string& name : names) {
    sql::Table table(db.handle(), name, kNoteFields);
    EXPECT_FALSE(table.exists()) << name;
    ASSERT_TRUE(table.create()) << name;
    EXPECT_TRUE(table.exists()) << name;
    EXPECT_EQ(table.name(), name);
    sql::Record row(table.fields());
    row.setString("body", name);
    ASSERT_TRUE(table.addRecord(&row)) << name;
    ASSERT_TRUE(table.open("body = " + sql::lit(name))) << name;
    ASSERT_EQ(table.recordCount(), 1) << name;
    EXPECT_EQ(table.getRecord(0)->getValue("body")->asString(), name);
  }
  // The full list of tables is compared, so both a lost table and an extra one, created from a
  // fragment of a name, would show. std::sort and SQLite's default text order both compare bytes,
  // so the two lists line up.
  std::vector<std::string> expected = names;
  expected.push_back("keep");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(TableNames(db.handle()), expected);
  EXPECT_EQ(keep.totalRecordCount(), 1);
  // This is the first name without its last letter, so a lookup that cut the name at the quote
  // would wrongly find a table.
  EXPECT_FALSE(sql::Table(db.handle(), "message_a'b-\"", kNoteFields).exists());
}

TEST(HostileInputTest, PlainNamesStayBareOthersAreQuoted) {
  EXPECT_EQ(sql::ident("message_5f2b7c1e9a0d"), "message_5f2b7c1e9a0d");
  EXPECT_EQ(sql::ident("kvTable"), "kvTable");
  EXPECT_EQ(sql::ident("order"), "\"order\"");
  // Inside an identifier only the double quote is doubled; the single quote stays as it is. In a
  // literal it is the other way round, as the O'Brien case shows.
  EXPECT_EQ(sql::ident("message_a'b-\"c"), "\"message_a'b-\"\"c\"");
  EXPECT_EQ(sql::ident("9lives"), "\"9lives\"");
  EXPECT_EQ(sql::ident(""), "\"\"");
  EXPECT_EQ(sql::lit("O'Brien"), "'O''Brien'");
}

TEST(HostileInputTest, TextInANumberColumnIsStoredNeverRun) {
  TempDatabase db;
  sql::Table table(db.handle(), "t", kNoteFields);
  ASSERT_TRUE(table.create());
  sql::Record row(table.fields());
  row.setString("body", "O'Brien");
  // SQLite keeps text that is no number as text even in an INTEGER column, so the value must come
  // back letter for letter.
  row.setString("hits", "1); DROP TABLE t; --");
  ASSERT_TRUE(table.addRecord(&row));
  ASSERT_TRUE(table.updateRecord(&row, "body = " + sql::lit("O'Brien")));
  ASSERT_TRUE(table.open("body = " + sql::lit("O'Brien")));
  ASSERT_EQ(table.recordCount(), 1);
  EXPECT_EQ(table.getRecord(0)->getValue("hits")->asString(), "1); DROP TABLE t; --");
  EXPECT_EQ(TableNames(db.handle()), std::vector<std::string>{"t"});
}

TEST(HostileInputTest, FailedStatementsThrowAndRunNothing) {
  TempDatabase db;
  sql::Table table(db.handle(), "t", kNoteFields);
  ASSERT_TRUE(table.create());
  sql::Record row(table.fields());
  // The length is passed because a plain C string would end at the zero byte: 5 letters, the zero
  // and 15 more characters make 21.
  row.setString("body", std::string("front\0; DELETE FROM t", 21));
  StatementTrace trace(db.handle());
  const std::string nul = ExceptionOf([&] { table.addRecord(&row); });
  EXPECT_TRUE(nul.starts_with("RecordSet::query: ")) << nul;
  // An empty trace shows that the row was refused before a statement started, not cut off at the
  // zero byte and run.
  EXPECT_TRUE(trace.Take().empty());

  sql::Table missing(db.handle(), "missing", kNoteFields);
  EXPECT_EQ(ExceptionOf([&] { missing.open(); }), "RecordSet::query: no such table: missing");
  EXPECT_EQ(missing.errMsg(), "no such table: missing");
  const std::string broken = ExceptionOf([&] { table.open("body = "); });
  EXPECT_TRUE(broken.starts_with("RecordSet::query: ")) << broken;
  // SQLite's own words must follow the prefix, but their wording is not pinned here.
  EXPECT_GT(broken.size(), std::string("RecordSet::query: ").size());
  row.setNull("body");
  EXPECT_EQ(ExceptionOf([&] { table.addRecord(&row); }),
            "RecordSet::query: NOT NULL constraint failed: t.body");
  EXPECT_EQ(table.totalRecordCount(), 0);
}

TEST(HostileInputTest, OpenFailuresLeaveTheDatabaseClosed) {
  const std::string folder = MakeTempDir("open");
  // The first path lies in a folder that does not exist, the second is a folder itself; SQLite can
  // open neither as a file.
  for (const std::string& path : {folder + "/missing/x.db", folder}) {
    sql::Database database;
    EXPECT_EQ(ExceptionOf([&] { database.open(path); }),
              "Database::open: unable to open database file")
        << path;
    EXPECT_FALSE(database.isOpen());
    EXPECT_EQ(database.getHandle(), nullptr);
    EXPECT_EQ(database.errMsg(), "unable to open database file");
  }
}

}  // namespace
}  // namespace brixo::test
