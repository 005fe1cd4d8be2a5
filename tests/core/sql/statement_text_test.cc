/*
 * Pins the exact SQL that sql::Table runs, and checks that binding values instead of writing them
 * into the text changes nothing in what is stored. A StatementTrace on the connection records each
 * statement as it starts; its expanded form shows the values in place, its prepared form shows
 * question marks. The first group of tests shares a fixture with one table, the second builds its
 * own tables and also looks at the statement cache. A change in spacing or letter case of the
 * generated SQL is enough to fail here.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/sql/bound_statement.h"
#include "core/sql/sql_exception.h"
#include "core/sql/statement_cache.h"
#include "core/sql/table.h"
#include "sql_test_support.h"

namespace brixo::test {
namespace {

// The table object exists from the start, but the table in the database does not: a test has to
// call create() itself or set up a different one.
class StatementTextTest : public testing::Test {
 protected:
  StatementTextTest() : table_(db_.handle(), "t", kSampleFields) {}

  // _ID is left unset, so an insert writes null for it and SQLite picks the key.
  sql::Record SampleRow(const char* title, int64_t hits) const {
    sql::Record row(table_.fields());
    row.setString("title", title);
    row.setInteger("hits", hits);
    return row;
  }

  // Must stay above table_, which takes its handle during construction and has to be destroyed
  // before the connection.
  TempDatabase db_;
  sql::Table table_;
};

TEST_F(StatementTextTest, EveryTableOperationRunsItsExactText) {
  const sql::Record row = SampleRow("O'Brien", 3);
  sql::Record keyed = row;
  // 1 is the key SQLite gives to the first row of an empty table, so this copy addresses the row
  // that the addRecord case inserts.
  keyed.setInteger("_ID", 1);
  struct Case {
    const char* operation;
    std::function<void()> run;
    std::vector<std::string> texts;
  };
  // The cases run in this order on one table and build on each other. addRecord creates row 1, the
  // replace overwrites it, and the insert-if-absent finds its title and adds nothing, which is why
  // totalRecordCount expects 1. The first delete then empties the table, and the later deletes
  // still succeed with no row to remove.
  const std::vector<Case> cases = {
      {"create",
       [&] { EXPECT_TRUE(table_.create()); },
       {"select count(*) from sqlite_master where type = 'table' and name = 't'",
        "CREATE TABLE t (_ID INTEGER PRIMARY KEY, title TEXT NOT NULL, hits INTEGER)"}},
      {"exists",
       [&] { EXPECT_TRUE(table_.exists()); },
       {"select count(*) from sqlite_master where type = 'table' and name = 't'"}},
      {"addRecord",
       [&] { EXPECT_TRUE(table_.addRecord(&row)); },
       {"insert into t (_ID, title, hits) values (null, 'O''Brien', 3)"}},
      {"addOrReplaceRecord",
       [&] { EXPECT_TRUE(table_.addOrReplaceRecord(&keyed)); },
       {"insert or replace into t (_ID, title, hits) values (1, 'O''Brien', 3)"}},
      {"addRecordIfNotExists",
       [&] { EXPECT_TRUE(table_.addRecordIfNotExists(&row, "title", "O'Brien")); },
       {"INSERT INTO t (_ID, title, hits) SELECT null, 'O''Brien', 3 WHERE NOT EXISTS(SELECT 1 "
        "FROM t WHERE title='O''Brien')"}},
      {"updateRecord by key",
       [&] { EXPECT_TRUE(table_.updateRecord(&keyed)); },
       {"update t set title='O''Brien', hits=3 where _ID = 1"}},
      {"updateRecord by condition",
       [&] { EXPECT_TRUE(table_.updateRecord(&row, "hits = 3")); },
       {"update t set title='O''Brien', hits=3 WHERE hits = 3"}},
      {"open", [&] { EXPECT_TRUE(table_.open()); }, {"select * from t"}},
      {"open condition",
       [&] { EXPECT_TRUE(table_.open("hits > 1")); },
       {"select * from t where hits > 1"}},
      {"open empty condition", [&] { EXPECT_TRUE(table_.open("")); }, {"select * from t"}},
      {"open order",
       [&] { EXPECT_TRUE(table_.open("hits > 1", "title")); },
       {"select * from t where hits > 1 order by title"}},
      {"open ascending",
       [&] { EXPECT_TRUE(table_.open("", "title", true)); },
       {"select * from t order by title ASC"}},
      {"open descending",
       [&] { EXPECT_TRUE(table_.open("hits > 1", "title", false)); },
       {"select * from t where hits > 1 order by title DESC"}},
      {"getRecordByKeyId",
       [&] { EXPECT_NE(table_.getRecordByKeyId(1), nullptr); },
       {"select * from t where _ID = 1"}},
      {"totalRecordCount",
       [&] { EXPECT_EQ(table_.totalRecordCount(), 1); },
       {"select count(*) from t"}},
      {"deleteRecords",
       [&] { EXPECT_TRUE(table_.deleteRecords("hits = 3")); },
       {"delete from t where hits = 3"}},
      {"deleteWhere",
       [&] {
         // The condition holds only what follows the word where; deleteWhere puts the rest of the
         // statement in front.
         sql::BoundStatement condition;
         condition.append("title=").appendText("O'Brien");
         EXPECT_TRUE(table_.deleteWhere(condition));
       },
       {"delete from t where title='O''Brien'"}},
      {"deleteRecords all", [&] { EXPECT_TRUE(table_.deleteRecords("")); }, {"delete from t"}},
      {"createIndex", [&] { EXPECT_TRUE(table_.createIndex("t_idx", "_ID")); }, {}},
  };
  StatementTrace trace(db_.handle());
  for (const Case& c : cases) {
    c.run();
    // Take() also empties the trace, so each case is compared with its own statements only.
    EXPECT_EQ(trace.Take(), c.texts) << c.operation;
  }
}

TEST_F(StatementTextTest, DefinitionsFollowTypeAndFlags) {
  EXPECT_EQ(sql::Field("title", sql::kTypeText, sql::kFlagNotNull).getDefinition(),
            "title TEXT NOT NULL");
  // Flags of 3 give both constraints, with PRIMARY KEY written first; kFlagNotNull alone gives
  // just NOT NULL.
  EXPECT_EQ(sql::Field("title", sql::kTypeText, 3).getDefinition(),
            "title TEXT PRIMARY KEY NOT NULL");
  EXPECT_EQ(sql::Field(sql::kUseKey).getDefinition(), "_ID INTEGER PRIMARY KEY");
  // SQLite has no time type, so a time column is declared INTEGER. A column of type none gets no
  // type word at all.
  EXPECT_EQ(sql::Field("seen", sql::kTypeTime).getDefinition(), "seen INTEGER");
  EXPECT_EQ(sql::Field("bare", sql::kTypeNone).getDefinition(), "bare");
  // Numbering starts at 1, and the line breaks stand between the columns, not after the last one.
  EXPECT_EQ(table_.toString(),
            "1. _ID INTEGER PRIMARY KEY\r\n2. title TEXT NOT NULL\r\n3. hits INTEGER");
}

TEST_F(StatementTextTest, CreateLeavesAnExistingTableAlone) {
  sql::RecordSet setup(db_.handle());
  // The existing table has other columns than table_ describes. create() looks only at the name,
  // so it reports success and leaves the mismatch in place.
  setup.query("CREATE TABLE t (other TEXT)");
  StatementTrace trace(db_.handle());
  EXPECT_TRUE(table_.create());
  EXPECT_EQ(trace.Take(), std::vector<std::string>{"select count(*) from sqlite_master where "
                                                   "type = 'table' and name = 't'"});
  const sql::FieldSet sql_column(std::vector<sql::Field>{sql::Field("sql", sql::kTypeText)});
  // A Table can also wrap SQLite's own schema table; the one-column field set matches the one
  // column that the query selects.
  sql::Table schema(db_.handle(), "sqlite_master", sql_column);
  ASSERT_TRUE(schema.query("select sql from sqlite_master where name = 't'"));
  EXPECT_EQ(schema.getTopRecord()->getValue("sql")->asString(), "CREATE TABLE t (other TEXT)");
}

TEST_F(StatementTextTest, ExtraResultColumnsStayNull) {
  ASSERT_TRUE(table_.create());
  const sql::Record row = SampleRow("a", 1);
  ASSERT_TRUE(table_.addRecord(&row));
  // The query returns four columns for three declared fields. The record grows to four, but the
  // value without a field stays null instead of holding 'extra'.
  ASSERT_TRUE(table_.query("select _ID, title, hits, 'extra' from t"));
  const sql::Record* read = table_.getRecord(0);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->columnCount(), 4);
  EXPECT_EQ(read->getValue("title")->asString(), "a");
  EXPECT_TRUE(read->getValue(3)->isNull());
}

TEST_F(StatementTextTest, UpdateEdgesAndRowBounds) {
  ASSERT_TRUE(table_.create());
  const sql::Record row = SampleRow("kept", 7);
  ASSERT_TRUE(table_.addRecord(&row));

  // An empty condition leaves the WHERE with nothing behind it. SQLite rejects that as a syntax
  // error, so the call throws instead of changing every row.
  EXPECT_TRUE(row.toSqlUpdate("t", "").ends_with(" WHERE "));
  try {
    table_.updateRecord(&row, "");
    ADD_FAILURE() << "an empty condition must not run";
  } catch (const sql::Exception& e) {
    EXPECT_TRUE(e.msg().starts_with("RecordSet::query: ")) << e.msg();
    EXPECT_GT(e.msg().size(), std::string("RecordSet::query: ").size());
  }

  const sql::Record changed = SampleRow("changed", 9);
  StatementTrace trace(db_.handle());
  // The record has no key, so the condition becomes _ID = null. A comparison with null is never
  // true in SQL, so the update succeeds but changes no row, and the title below is still "kept".
  EXPECT_TRUE(table_.updateRecord(&changed));
  EXPECT_EQ(trace.Take(),
            std::vector<std::string>{"update t set title='changed', hits=9 where _ID = null"});
  EXPECT_FALSE(table_.updateRecord(nullptr));
  EXPECT_TRUE(trace.Take().empty());

  ASSERT_TRUE(table_.open());
  ASSERT_EQ(table_.recordCount(), 1);
  EXPECT_EQ(table_.getRecord(0)->getValue("title")->asString(), "kept");
  // Valid positions run from 0 to recordCount() - 1; one step outside on either side gives a null
  // pointer.
  EXPECT_EQ(table_.getRecord(-1), nullptr);
  EXPECT_EQ(table_.getRecord(table_.recordCount()), nullptr);
}

TEST_F(StatementTextTest, ChangesLeaveTheFetchedRowsInPlace) {
  ASSERT_TRUE(table_.create());
  const sql::Record first = SampleRow("first", 1);
  ASSERT_TRUE(table_.addRecord(&first));
  ASSERT_TRUE(table_.open());
  const sql::Record second = SampleRow("second", 2);
  ASSERT_TRUE(table_.addRecord(&second));
  // The count comes from a fresh query, 2 rows, while recordCount() still describes the one row
  // that open() fetched. Counting must not replace the fetched rows.
  EXPECT_EQ(table_.totalRecordCount(), 2);
  ASSERT_EQ(table_.recordCount(), 1);
  EXPECT_EQ(table_.getTopRecord()->getValue("title")->asString(), "first");
  // The title is already there, so nothing is inserted, yet the call returns true: the result
  // tells that the statement ran, not that a row was added.
  EXPECT_TRUE(table_.addRecordIfNotExists(&second, "title", "second"));
  EXPECT_EQ(table_.totalRecordCount(), 2);
}

}  // namespace
}  // namespace brixo::test

namespace brixo::test {
namespace {

// One column for each field type, so that SQLite's conversion on storing is exercised for each
// declared type, including a column with none.
const sql::Field kTypedFields[] = {
    sql::Field(sql::kUseKey),
    sql::Field("text", sql::kTypeText),
    sql::Field("number", sql::kTypeInteger),
    sql::Field("real", sql::kTypeReal),
    sql::Field("flag", sql::kTypeBool),
    sql::Field("seen", sql::kTypeTime),
    sql::Field("bare", sql::kTypeNone),
    sql::Field(sql::kUseEnd),
};

TEST(BoundStatementTest, ValuesAreBoundAndEachTextIsPreparedOnce) {
  TempDatabase db;
  sql::Table table(db.handle(), "t", kSampleFields);
  ASSERT_TRUE(table.create());
  // Installed after create(), so the trace holds only the statements of the loop and the page
  // query.
  StatementTrace prepared(db.handle(), StatementTrace::Form::kPrepared);
  for (const char* title : {"a", "it's", "c"}) {
    sql::Record row(table.fields());
    row.setString("title", title);
    row.setInteger("hits", 3);
    ASSERT_TRUE(table.addOrReplaceRecord(&row));
    // The row was stored just before, so this adds nothing; the loop ends with three rows, not
    // six.
    ASSERT_TRUE(table.addRecordIfNotExists(&row, "title", title));
  }
  sql::BoundStatement page;
  // The ordering and the limit travel in the condition, with both numbers bound. Descending titles
  // give "it's", "c", "a", and the limit of 2 drops "a".
  page.append("hits<=").appendInteger(5).append(" ORDER BY title DESC LIMIT ").appendInteger(2);
  ASSERT_TRUE(table.openWhere(page));
  ASSERT_EQ(table.recordCount(), 2);
  EXPECT_EQ(table.getRecord(0)->getValue("title")->asString(), "it's");

  const std::vector<std::string> texts = prepared.Take();
  const std::string insert = "insert or replace into t (_ID, title, hits) values (null, ?, ?)";
  const std::string if_absent =
      "INSERT INTO t (_ID, title, hits) SELECT null, ?, ? WHERE NOT EXISTS(SELECT 1 FROM t WHERE "
      "title=?)";
  // Three titles share the same two texts. If a value were written into the text, each title would
  // need a statement of its own and the cache would grow with the data.
  EXPECT_EQ(texts,
            (std::vector<std::string>{insert, if_absent, insert, if_absent, insert, if_absent,
                                      "select * from t where hits<=? ORDER BY title DESC "
                                      "LIMIT ?"}));
  // The three above and the existence check of create().
  EXPECT_EQ(sql::StatementCache::ForConnection(db.handle()).size(), 4u);
}

// SQLite compiles only the first statement of a text: a text that holds a
// second one is refused whole, so that no part of it runs.
TEST(BoundStatementTest, ATextHoldingASecondStatementIsRefusedWhole) {
  TempDatabase db;
  sql::Table table(db.handle(), "t", kSampleFields);
  ASSERT_TRUE(table.create());
  sql::RecordSet rows(db.handle());
  StatementTrace trace(db.handle());
  // The second text also ends in a semicolon, so the check cannot rely on what the last character
  // is.
  for (const char* text : {"select 1; drop table t", "select 1;drop table t;"}) {
    SCOPED_TRACE(text);
    sql::BoundStatement statement;
    statement.append(text);
    EXPECT_THROW(rows.query(statement), sql::Exception);
    // Starts as SQLITE_OK so that the misuse code below can only come from prepare() itself.
    int result = SQLITE_OK;
    EXPECT_EQ(sql::StatementCache::ForConnection(db.handle()).prepare(text, &result), nullptr);
    EXPECT_EQ(result, SQLITE_MISUSE);
  }
  EXPECT_EQ(trace.Take(), std::vector<std::string>{}) << "nothing ran";
  // The trace shows that not even the harmless first select ran, and the table confirms that the
  // drop did not.
  EXPECT_TRUE(table.exists());

  // Blanks and semicolons after the one statement are no second statement.
  sql::BoundStatement one;
  one.append("select 1 ;\n ;");
  EXPECT_TRUE(rows.query(one));
}

// Stores each value twice, once written into the insert text and once bound, and compares the two
// tables. Binding must pick the same kind of value that SQLite would read from the text.
TEST(BoundStatementTest, BoundRowsStoreWhatTheirTextWouldHaveStored) {
  struct Case {
    const char* column;
    std::string value;
  };
  // The values sit on the edges of number parsing: signs, leading zeros, an integer too large for
  // 64 bits, the smallest 64-bit integer, an exponent, and text that only begins like a number.
  // The bare column matters most, because SQLite converts nothing there: a 42 stored as text would
  // stay text and differ from the integer 42.
  const std::vector<Case> cases = {
      {"number", "42"},
      {"number", "-0"},
      {"number", "+7"},
      {"number", "0042"},
      {"number", "99999999999999999999"},
      {"number", "-9223372036854775808"},
      {"number", "1e3"},
      {"number", "2.5"},
      {"number", "12abc"},
      {"number", ""},
      {"real", "1.50000000"},
      {"real", "0.1"},
      {"real", "7"},
      {"real", "abc"},
      {"flag", "1"},
      {"seen", "1700000000"},
      {"bare", "42"},
      {"bare", "4.25"},
      {"bare", "text"},
      {"text", "42"},
      {"text", "O'Brien"},
  };
  TempDatabase db;
  sql::Table written(db.handle(), "written", kTypedFields);
  sql::Table bound(db.handle(), "bound", kTypedFields);
  ASSERT_TRUE(written.create());
  ASSERT_TRUE(bound.create());
  sql::RecordSet text_form(db.handle());
  for (const Case& c : cases) {
    // Only one column is set per row; the others stay null in both tables.
    sql::Record row(written.fields());
    row.setString(c.column, c.value);
    ASSERT_TRUE(text_form.query(row.toSqlInsert("written"))) << c.column << " " << c.value;
    ASSERT_TRUE(bound.addRecord(&row)) << c.column << " " << c.value;
  }
  // Completes a query whose start names the table. quote() turns a null into the word NULL,
  // without which joining with a null column would make the whole row null. typeof() tells an
  // integer from a real or a text that looks the same.
  const std::string dump =
      " order by _ID) select group_concat(quote(text) || typeof(text) || quote(number) || "
      "typeof(number) || quote(real) || typeof(real) || quote(flag) || quote(seen) || "
      "typeof(seen) || quote(bare) || typeof(bare), '|') from rows";
  const auto written_dump = ColumnTexts(db.handle(), "with rows as (select * from written" + dump);
  const auto bound_dump = ColumnTexts(db.handle(), "with rows as (select * from bound" + dump);
  // Guards the comparison: two empty results would be equal as well and prove nothing.
  ASSERT_EQ(written_dump.size(), 1u);
  EXPECT_EQ(bound_dump, written_dump);
}

}  // namespace
}  // namespace brixo::test
