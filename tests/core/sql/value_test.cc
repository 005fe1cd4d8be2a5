/*
 * Covers the value side of the SQL layer: how a single value is written, read, formatted and
 * compared, how records find and compare their columns, and how column definitions are parsed
 * back. A value carries its own type, and the type of the column decides how it appears in SQL.
 * Tests that touch process-wide state, such as the locale, the time zone and the clock source, fix
 * that state first so that the expected texts hold on each machine.
 */
#include "core/sql/value.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>
#include <vector>

#include "core/sql/record.h"
#include "core/sql/sql_exception.h"
#include "core/utils/clock.h"
#include "sql_test_support.h"

namespace brixo::test {
namespace {

// Type none is what a text handed in by a caller looks like, in contrast to a value read with its
// column's type.
sql::Value Text(const char* text) { return sql::Value(text, sql::kTypeNone); }

TEST(ValueTest, WrittenIntoSqlByColumnType) {
  sql::Value minus_five;
  minus_five.setInteger(-5);
  sql::Value real;
  real.setDouble(1.5);
  sql::Value flag;
  flag.setBool(true);
  sql::Value when;
  when.setTime(sql::time(86400));
  sql::Value stored_time("86400", sql::kTypeTime);
  struct Case {
    sql::Value value;
    sql::field_type column;
    const char* sql;
  };
  // The column type chooses the form: the same -5 is bare in an integer column and quoted in a
  // text column. Text meant for a number column goes in bare only if the whole of it is a number,
  // and then unchanged, as +3.25e-2 shows. "12abc", "1." with no digit after the point, and the
  // empty text are quoted.
  const std::vector<Case> cases = {
      {minus_five, sql::kTypeInteger, "-5"},
      {minus_five, sql::kTypeText, "'-5'"},
      {Text("O'Brien"), sql::kTypeText, "'O''Brien'"},
      {real, sql::kTypeReal, "1.50000000"},
      {flag, sql::kTypeBool, "1"},
      {when, sql::kTypeTime, "86400"},
      {stored_time, sql::kTypeInteger, "86400"},
      {sql::Value(), sql::kTypeText, "null"},
      {sql::Value(), sql::kTypeInteger, "null"},
      {Text("+3.25e-2"), sql::kTypeReal, "+3.25e-2"},
      {Text("12abc"), sql::kTypeInteger, "'12abc'"},
      {Text("1."), sql::kTypeReal, "'1.'"},
      {Text(""), sql::kTypeInteger, "''"},
      {Text("1); DROP TABLE t; --"), sql::kTypeInteger, "'1); DROP TABLE t; --'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.toSql(c.column), c.sql) << c.value.toString();
  }
}

TEST(ValueTest, ReadsNumbersAsTheCLibraryDoes) {
  struct Case {
    const char* text;
    int64_t integer;
  };
  // The prefix picks the base, so 010 is octal 8 and 0x10 is 16. Reading stops at the first
  // character that does not fit: 12abc gives 12 and abc gives 0.
  for (const Case& c : std::vector<Case>{
           {"010", 8}, {"0x10", 16}, {"12abc", 12}, {"-7", -7}, {"abc", 0}, {" 42", 42}}) {
    EXPECT_EQ(Text(c.text).asInteger(), c.integer) << c.text;
  }
  EXPECT_EQ(sql::Value().asInteger(), 0);
  EXPECT_EQ(sql::Value().asDouble(), 0.0);
  // A bool is read as a number, so the word "true" counts as false.
  EXPECT_FALSE(Text("true").asBool());
  EXPECT_FALSE(sql::Value().asBool());
  EXPECT_TRUE(Text("1").asBool());
  EXPECT_EQ(sql::Value().toString(), "null");
}

TEST(ValueTest, NumbersAsTextIgnoreTheProcessLocale) {
  // Set before the locale changes but read after it, so both the storing and the reading side are
  // covered.
  sql::Value before;
  before.setDouble(1.5);
  ScopedGermanLocale german;
  ASSERT_TRUE(german.ok());
  sql::Value during;
  during.setDouble(1.5);
  EXPECT_EQ(before.asString(), "1.50000000");
  EXPECT_EQ(during.asString(), "1.50000000");
  EXPECT_EQ(Text("2.25").asDouble(), 2.25);
  // A German locale would read the comma as the decimal point and give 1.5; here reading stops at
  // the comma and leaves 1.
  EXPECT_EQ(Text("1,5").asDouble(), 1.0);
  EXPECT_EQ(Text("0x10").asInteger(), 16);
}

TEST(ValueTest, TimesFormatInLocalTimeWithCNames) {
  setenv("TZ", "UTC", 1);
  // Makes the C library pick up the new TZ, since the expected texts are local times.
  tzset();
  ScopedGermanLocale german;
  EXPECT_EQ(sql::time(0).asString(), "01-01-1970 00:00, Thu");
  // 90061 seconds are one day, one hour, one minute and one second, hence 01:01 on the second of
  // January.
  EXPECT_EQ(sql::time(90061).asTimeString(), "01:01");
  EXPECT_EQ(sql::time(90061).asDateString(), "02-01-1970");
  const sql::Value stored("0", sql::kTypeTime);
  EXPECT_EQ(stored.asString(), "01-01-1970 00:00, Thu");
  EXPECT_EQ(stored.asInteger(), 0);
  // Output that is too long gives an empty string, not a shortened one.
  EXPECT_EQ(sql::time(0).format(std::string(200, 'x').c_str()), "");

  Clock::SetSource([] { return int64_t{1700000000999}; });
  // The clock counts milliseconds and the time whole seconds; the 999 left over are cut off, not
  // rounded up.
  EXPECT_EQ(sql::time().get(), 1700000000);
  sql::time later(0);
  // now() replaces the 0 with the fixed clock time, so the difference is exactly the sum of the
  // four additions.
  later.now();
  later.addDays(1);
  later.addHours(1);
  later.addMinutes(1);
  later.addValue(1);
  EXPECT_EQ(later.diff(sql::time()), 86400 + 3600 + 60 + 1);
  // The source is shared by the whole process, so the fixed time must not stay behind for later
  // tests.
  Clock::SetSource(nullptr);
}

TEST(RecordTest, LookupsBySetAndPosition) {
  const sql::FieldSet fields(kSampleFields);
  sql::Record row(fields);
  EXPECT_EQ(row.columnCount(), 3);
  EXPECT_EQ(row.toSql(), "null, null, null");
  EXPECT_EQ(row.getValue("missing"), nullptr);
  EXPECT_EQ(row.getValue(3), nullptr);
  EXPECT_EQ(row.getValue(-1), nullptr);
  EXPECT_EQ(row.getKeyIdValue(), row.getValue(0));
  // A position outside the record is ignored, while an unknown name throws. A misspelled column
  // therefore shows only when columns are addressed by name.
  row.setString(7, "nowhere");
  try {
    row.setString("missing", "x");
    ADD_FAILURE() << "unknown column accepted";
  } catch (const sql::Exception& e) {
    EXPECT_EQ(e.msg(), "Record::fieldByName: field 'missing' not found");
  }
  row.setString("title", "a");
  row.setInteger("hits", 2);
  EXPECT_EQ(row.toString(), "null|a|2");
  EXPECT_EQ(fields.getByName("hits")->getIndex(), 2);
  EXPECT_EQ(fields.getDefinition(), "_ID INTEGER PRIMARY KEY, title TEXT NOT NULL, hits INTEGER");
  EXPECT_EQ(fields.toString(), "_ID, title, hits");
}

TEST(RecordTest, ComparesReadValuesOutsideTheKey) {
  const sql::FieldSet fields(kSampleFields);
  sql::Record a(fields);
  a.initColumnValue(0, "1", sql::kTypeInteger);
  a.initColumnValue(1, "x", sql::kTypeText);
  // Integers compare by value, not by text: 010 is read as octal and equals the 8 in the other
  // record.
  a.initColumnValue(2, "010", sql::kTypeInteger);
  sql::Record b(a);
  b.initColumnValue(0, "2", sql::kTypeInteger);
  b.initColumnValue(2, "8", sql::kTypeInteger);
  // The keys are 1 and 2, yet the records count as equal, because equalsValues skips the key
  // column; equalsColumnValue does compare it when asked by name.
  EXPECT_TRUE(a.equalsValues(&b));
  EXPECT_TRUE(a.equalsColumnValue(&b, "hits"));
  EXPECT_FALSE(a.equalsColumnValue(&b, "_ID"));
  EXPECT_FALSE(a.equalsColumnValue(&b, "missing"));
  EXPECT_FALSE(a.equalsValues(nullptr));
  b.initColumnValue(1, "y", sql::kTypeText);
  EXPECT_FALSE(a.equalsValues(&b));
  // Values made by callers carry no type and never compare equal.
  EXPECT_FALSE(Text("x").equals(Text("x")));
  EXPECT_TRUE(sql::Value().equals(sql::Value()));
}

TEST(DefinitionTest, ParsesWhatDefinitionsWrite) {
  std::vector<std::string> pieces;
  sql::listToVector("a, b,,c", pieces, ",");
  EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b", "c"}));
  // Each character of the last argument separates on its own. Empty pieces are dropped, so runs of
  // commas and blanks leave just x and y.
  sql::listToVector(",, x  y ,", pieces, ", ");
  EXPECT_EQ(pieces, (std::vector<std::string>{"x", "y"}));

  const sql::FieldSet fields(kSampleFields);
  const std::unique_ptr<sql::FieldSet> parsed =
      sql::FieldSet::createFromDefinition(fields.getDefinition());
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(parsed->getDefinition(), fields.getDefinition());
  EXPECT_TRUE(parsed->getByIndex(0)->isKeyIdField());

  // A type word is required, so a column of type none, whose definition is its name alone, cannot
  // be parsed back.
  EXPECT_EQ(sql::Field::createFromDefinition("name"), nullptr);
  EXPECT_EQ(sql::Field::createFromDefinition("name BLOB"), nullptr);
  // One piece that cannot be parsed makes the whole set fail; no partial set is returned.
  EXPECT_EQ(sql::FieldSet::createFromDefinition("a TEXT, b"), nullptr);
  EXPECT_EQ(sql::binToHex(reinterpret_cast<const unsigned char*>("\x01\xab"), 2), "01ab");
  EXPECT_EQ(sql::trim(std::string(" \t x \n")), "x");
}

}  // namespace
}  // namespace brixo::test
