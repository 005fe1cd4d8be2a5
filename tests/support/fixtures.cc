/*
 * Reads a fixture whole and in binary, leaving line ends unchanged; one that cannot be opened
 * records a non-fatal failure and yields an empty string.
 */
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/test_environment.h"

namespace brixo::test {

std::string ReadFixture(const std::string& name) {
  const std::string path = TestSourceDir() + "/fixtures/" + name;
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.is_open()) << path;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace brixo::test
