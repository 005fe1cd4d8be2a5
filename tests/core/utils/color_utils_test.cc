/*
 * Checks that a text maps to a stable number below n: the character codes of its MD5 hex digits
 * are summed and taken modulo n, so "abc" with 8 gives 2107 % 8 = 3. Null counts as the empty
 * text, and n = 0 gives 0 instead of a division by zero.
 */
#include "core/utils/color_utils.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ColorUtilsTest, LuckyNumberIsTheDigestDigitSumModuloN) {
  struct Case {
    const char* text;
    unsigned int n;
    unsigned int expected;
  };
  // MD5 hex digits of "abc" add up to 2107, of "" to 2211.
  const std::vector<Case> cases = {
      {"abc", 10, 7},   {"abc", 8, 3},    {"abc", 1, 0}, {"", 10, 1},
      {"", 2212, 2211}, {nullptr, 10, 1}, {"abc", 0, 0}, {nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lucky_uint_from_string(c.text, c.n), c.expected)
        << (c.text ? c.text : "(null)") << " " << c.n;
  }
}

}  // namespace
