/*
 * Checks the forgiving JSON readers. Parse turns text into a value or reports an error without
 * throwing; the typed readers then take a member by key and give an empty or zero result when it
 * is absent or of the wrong type, so callers need no checks of their own. The later tests feed
 * damaged text inside strings, which must be repaired with U+FFFD while the rest of the document
 * is kept.
 */
#include "core/utils/json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/utils/utf8.h"

namespace brixo::json {
namespace {

Json Parsed(const char* text) {
  Json value;
  // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
  // function that has a result.
  EXPECT_TRUE(Parse(text, &value)) << text;
  return value;
}

TEST(JsonReaderTest, IntegersAreCutTowardZeroAndNarrowedModulo) {
  const Json object = Parsed(
      R"({"up": 5.7, "down": -5.7, "minus": -1, "big": 4294967301, "huge": 1e30,
          "unsigned": 18446744073709551615, "text": "12", "null": null})");
  EXPECT_EQ(Int64(object, "up"), 5);
  EXPECT_EQ(Int64(object, "down"), -5);
  EXPECT_EQ(UInt32(object, "minus"), 4294967295u);
  EXPECT_EQ(Int32(object, "minus"), -1);
  // 4294967301 is 2^32 + 5, so its low 32 bits give 5. In the same way -1 reads as 4294967295 when
  // unsigned.
  EXPECT_EQ(Int32(object, "big"), 5);
  // Values outside the signed 64-bit range, here 1e30 and 2^64 - 1, give 0 and are not wrapped.
  EXPECT_EQ(Int64(object, "huge"), 0);
  EXPECT_EQ(Int64(object, "unsigned"), 0);
  EXPECT_EQ(Int64(object, "text"), 0);
  EXPECT_EQ(Int64(object, "null"), 0);
  EXPECT_EQ(Int64(object, "absent"), 0);
}

// A time never wraps or reads as 0 for being large: it stops at the end of
// the 64-bit range it passed.
TEST(JsonReaderTest, SecondsAreCutTowardZeroAndClampedTo64Bits) {
  // "past" is 2^63, one more than the largest signed 64-bit number, so it is the smallest whole
  // number that has to be clamped.
  const Json object = Parsed(
      R"({"up": 5.7, "down": -5.7, "max": 9223372036854775807, "past": 9223372036854775808,
          "huge": 1e30, "minus_huge": -1e30, "unsigned": 18446744073709551615,
          "min": -9223372036854775808, "text": "12"})");
  const std::pair<const char*, int64_t> cases[] = {
      {"up", 5},
      {"down", -5},
      {"max", std::numeric_limits<int64_t>::max()},
      {"past", std::numeric_limits<int64_t>::max()},
      {"huge", std::numeric_limits<int64_t>::max()},
      {"minus_huge", std::numeric_limits<int64_t>::min()},
      {"unsigned", std::numeric_limits<int64_t>::max()},
      {"min", std::numeric_limits<int64_t>::min()},
      {"text", 0},
      {"absent", 0}};
  for (const auto& [key, expected] : cases) EXPECT_EQ(Seconds(object, key), expected) << key;
}

// Flag compares by number, so 1.0 counts as well, but the literal true does not. Bool is the
// reverse: it takes true and refuses 1, so the two cannot replace each other.
TEST(JsonReaderTest, FlagIsTrueOnlyForTheNumberOne) {
  const Json object =
      Parsed(R"({"one": 1, "one_real": 1.0, "two": 2, "true": true, "text": "1", "half": 1.5})");
  const std::pair<const char*, bool> cases[] = {
      {"one", true},   {"one_real", true}, {"two", false},   {"true", false},
      {"text", false}, {"half", false},    {"absent", false}};
  for (const auto& [key, expected] : cases) EXPECT_EQ(Flag(object, key), expected) << key;
  EXPECT_TRUE(Bool(object, "true"));
  EXPECT_FALSE(Bool(object, "one"));
}

TEST(JsonReaderTest, TextOnlyFromAString) {
  const Json object = Parsed(R"({"s": "x", "n": 5, "a": ["x"], "o": {"s": "y"}})");
  EXPECT_EQ(Text(object, "s"), "x");
  EXPECT_EQ(Text(object, "n"), "");
  EXPECT_EQ(Text(object, "a"), "");
  EXPECT_EQ(Text(json::Object(object, "o"), "s"), "y");
  // A member of the wrong kind reads as an empty array, not as an array holding that member.
  EXPECT_TRUE(Array(object, "o").empty());
  EXPECT_EQ(Array(object, "a").size(), 1u);
}

TEST(JsonReaderTest, NonObjectTopLevelGivesEmpties) {
  for (const char* text : {"[1, 2]", "\"uid\"", "5", "null", "true"}) {
    const Json value = Parsed(text);
    EXPECT_EQ(Text(value, "uid"), "") << text;
    EXPECT_EQ(Int64(value, "uid"), 0) << text;
    EXPECT_FALSE(Flag(value, "uid")) << text;
    // Even here the result is a real array, so a caller can loop over it at once.
    EXPECT_TRUE(Array(value, "uid").is_array()) << text;
    EXPECT_EQ(Member(value, "uid"), nullptr) << text;
  }
}

TEST(JsonReaderTest, BrokenTextIsAnErrorWithoutException) {
  // Besides cut and empty texts, the list has text after a complete value and a stray \xff outside
  // a string. Inside a string that byte would be repaired; outside it is an error.
  for (const char* text : {"", "{", "{\"a\": }", "[1, 2", "{} x", "{\"a\": 1\xff}", "nul"}) {
    // Filled beforehand, to show that a failed parse does not touch the caller's value.
    Json value = Json::object({{"kept", 1}});
    std::string error;
    EXPECT_FALSE(Parse(text, &value, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    EXPECT_EQ(value, Json::object({{"kept", 1}})) << "left alone on failure";
    EXPECT_TRUE(ParseOrNull(text).is_null()) << text;
  }
}

// `in` inside a string member reads as `out`, and the members after it whole.
void ExpectStringReadAs(const std::string& in, const std::string& out) {
  SCOPED_TRACE(in);
  Json value;
  std::string error;
  ASSERT_TRUE(Parse("{\"a\": \"" + in + "\", \"b\": [1, \"x\"]}", &value, &error)) << error;
  EXPECT_EQ(Text(value, "a"), out);
  // The member after the string shows that reading went on at the right place and swallowed
  // nothing of what follows.
  EXPECT_EQ(value["b"], Json::array({1, "x"}));
}

TEST(JsonReaderTest, IllFormedUtf8InsideAStringReadsAsReplacementCharacters) {
  // The number of replacements follows from where a sequence stops being possible. E2 82 is a
  // valid beginning cut short and gives one. C0 can begin nothing, so C0 AF gives two; ED A0 80
  // and F4 90 80 80 fail at their second byte and give one for each byte, three and four.
  // Well-formed text, including a U+FFFD already there, is unchanged.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"\xff", "\xEF\xBF\xBD"},
      {"a\xC3(b", "a\xEF\xBF\xBD(b"},
      // Cut sequences, an overlong form, a surrogate, past U+10FFFF.
      {"\xE2\x82", "\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC3\xA4 \xEF\xBF\xBD \xF0\x9F\x98\x80", "\xC3\xA4 \xEF\xBF\xBD \xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) ExpectStringReadAs(c.in, c.out);
}

// A name escaped by a writer that cut a surrogate pair: the half reads as
// U+FFFD, the rest of the text (a whole team's answer) is kept.
TEST(JsonReaderTest, ALoneSurrogateEscapeReadsAsAReplacementCharacter) {
  const std::string kReplacement = "\xEF\xBF\xBD";
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {R"(B\ud800 x)", "B" + kReplacement + " x"},
      {R"(\udfff)", kReplacement},
      {R"(\uDBFF\uDBFF\uDFFF)", kReplacement + "\xF4\x8F\xBF\xBF"},
      {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},
      {R"(\ud800\u0041)", kReplacement + "A"},
      {R"(\\ud800)", "\\ud800"},
      {R"(\ud800\n)", kReplacement + "\n"},
      {R"(end\ud800)", "end" + kReplacement},
  };
  for (const auto& c : cases) ExpectStringReadAs(c.in, c.out);
}

// Any string of escaped UTF-16 code units, paired or not, reads whole: each
// pair as its character, each lone half as U+FFFD, everything else as itself.
TEST(JsonReaderTest, AnyEscapedCodeUnitsReadWithTheirPairsKept) {
  // The fixed seed gives the same 500 strings on every run, so a failure can be repeated.
  std::mt19937 random(114);
  const unsigned kUnits[] = {0x41, 0x5C, 0x22, 0xE9, 0x301, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xFFFD};
  for (int round = 0; round < 500; ++round) {
    // From 0 to 11 units, so the empty string is covered as well.
    std::vector<unsigned> units(random() % 12);
    for (unsigned& unit : units) unit = kUnits[random() % std::size(kUnits)];
    std::string escaped;
    std::string expected;
    // An escape takes six characters and the closing NUL, which fits in eight.
    char hex[8];
    for (size_t i = 0; i < units.size(); ++i) {
      snprintf(hex, sizeof hex, "\\u%04x", units[i]);
      escaped += hex;
      const bool high = units[i] >= 0xD800 && units[i] <= 0xDBFF;
      const bool low_next =
          i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
      if (high && low_next) {
        snprintf(hex, sizeof hex, "\\u%04x", units[i + 1]);
        escaped += hex;
        // Each half carries ten bits above the base 0x10000: D800 DC00 gives 0x10000, and DBFF
        // DFFF gives 0x10FFFF.
        AppendUtf8(&expected, static_cast<char32_t>(0x10000 + ((units[i] - 0xD800) << 10) +
                                                    (units[i + 1] - 0xDC00)));
        // The low half has been used up with its partner; without this step it would be seen again
        // as a lone half.
        ++i;
      } else {
        AppendUtf8(&expected, (units[i] >= 0xD800 && units[i] <= 0xDFFF)
                                  ? U'\uFFFD'
                                  : static_cast<char32_t>(units[i]));
      }
    }
    SCOPED_TRACE(escaped);
    Json value;
    ASSERT_TRUE(Parse("[\"" + escaped + "\"]", &value));
    EXPECT_EQ(value, Json::array({expected}));
  }
}

}  // namespace
}  // namespace brixo::json
