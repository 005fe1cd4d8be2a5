#ifndef BRIXO_TESTS_SUPPORT_FIXTURES_H_
#define BRIXO_TESTS_SUPPORT_FIXTURES_H_

#include <string>

namespace brixo::test {

// The text of tests/fixtures/<name>; fails the running test when it is missing.
std::string ReadFixture(const std::string& name);

}  // namespace brixo::test

#endif  // BRIXO_TESTS_SUPPORT_FIXTURES_H_
