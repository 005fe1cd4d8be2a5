/*
 * Checks the exact text that Write produces: keys in byte order, a space after each comma and
 * colon, and doubles that do not depend on the locale. Exact text matters, since another spacing
 * or number form would be other bytes for the same value.
 */
#include "core/utils/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/test_environment.h"

namespace brixo::json {
namespace {

struct WriterCase {
  const char* name;
  Json value;
  std::string expected;
};

TEST(JsonWriterTest, WritesTheRequestBodyForm) {
  // Doubles get up to 17 significant digits, so 0.1 appears as 0.10000000000000001 while 1.5 stays
  // short. U+2028 and U+2029 are escaped, but ill-formed bytes pass through as they are. Infinity
  // and NaN have no JSON form and become null.
  const WriterCase cases[] = {
      {"sorted keys and separators", Json::parse(R"({"b": [1, 2], "a": "x\n"})"),
       R"({"a": "x\n", "b": [1, 2]})"},
      {"empty containers", Json::parse(R"({"o": {}, "a": []})"), R"({"a": [], "o": {}})"},
      {"byte order of keys", Json::parse(R"({"b": 1, "B": 2, "a": 3})"),
       R"({"B": 2, "a": 3, "b": 1})"},
      {"control byte", Json(std::string("\x01")), R"("\u0001")"},
      {"short escapes", Json(std::string("\"\\\b\f\n\r\t")), R"("\"\\\b\f\n\r\t")"},
      {"line separator",
       Json(std::string("a\xe2\x80\xa8"
                        "b\xe2\x80\xa9")),
       R"("a\u2028b\u2029")"},
      {"slash and DEL stay", Json(std::string("/\x7f")), "\"/\x7f\""},
      {"invalid UTF-8 passes", Json(std::string("\xff\xfe")), "\"\xff\xfe\""},
      {"cut separator passes", Json(std::string("\xe2\x80")), "\"\xe2\x80\""},
      {"integers", Json::parse("[-5, 0, 18446744073709551615]"), "[-5, 0, 18446744073709551615]"},
      {"doubles", Json::array({1.5, 0.1, 1e300}),
       "[1.5, 0.10000000000000001, 1.0000000000000001e+300]"},
      {"non-finite", Json::array({std::numeric_limits<double>::infinity(), NAN}), "[null, null]"},
      {"literals", Json::array({true, false, nullptr}), "[true, false, null]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Write(c.value), c.expected) << c.name;
  }
}

TEST(JsonWriterTest, DoublesIgnoreTheLocale) {
  const test::ScopedGermanLocale german;
  ASSERT_TRUE(german.ok()) << "the build makes the de_DE.UTF-8 locale";
  // Proves first that the locale is in force; otherwise the check after it would pass without
  // testing anything.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
  ASSERT_STREQ(buffer, "1,5") << "the locale really uses a decimal comma";
  EXPECT_EQ(Write(Json::array({1.5, -0.25})), "[1.5, -0.25]");
}

TEST(JsonWriterTest, RoundTripsThroughTheParser) {
  // Already in the writer's own form, with sorted keys and its spacing, so the output can be
  // compared with the input directly.
  const std::string text = R"({"a": [1, 2.5, "x\u0001y"], "b": {"c": null, "d": true}})";
  Json parsed;
  ASSERT_TRUE(Parse(text, &parsed));
  EXPECT_EQ(Write(parsed), text);
}

}  // namespace
}  // namespace brixo::json
