/*
 * Runs a table of names through SafeBaseName: what follows the last slash or zero byte is kept,
 * and a remainder of one or two dots alone becomes an empty string.
 */
#include "core/utils/safe_base_name.h"

#include <gtest/gtest.h>

#include <string>

namespace brixo {
namespace {

TEST(SafeBaseNameTest, KeepsOnlyWhatCannotLeaveTheFolder) {
  const struct {
    std::string name;
    std::string base;
  } cases[] = {
      {"5f1e0a", "5f1e0a"},
      {"a b.amr", "a b.amr"},
      {"..x", "..x"},
      {"a/b", "b"},
      {"../../evil", "evil"},
      {"/etc/passwd", "passwd"},
      {std::string("ok\0/../x", 8), "x"},
      {std::string("evil\0.amr", 9), ".amr"},
      {"", ""},
      {".", ""},
      {"..", ""},
      {"a/..", ""},
      {"a/", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeBaseName(c.name), c.base) << c.name;
}

}  // namespace
}  // namespace brixo
