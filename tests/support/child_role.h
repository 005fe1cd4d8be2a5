#ifndef BRIXO_TESTS_SUPPORT_CHILD_ROLE_H_
#define BRIXO_TESTS_SUPPORT_CHILD_ROLE_H_

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brixo::test {

// A helper process of a test is this test program started afresh in a role
// its tests registered, never a bare fork: by the time a test forks, the
// program may run threads of earlier tests, whose locks a forked child
// inherits held and which ThreadSanitizer cannot follow into it.
class ChildRole {
 public:
  using Main = std::function<int(const std::vector<std::string>& arguments)>;

  // Registers `main` under `name`; meant for a static object of a test file.
  ChildRole(const std::string& name, Main main);
};

// When this process was started in a role: runs it before any test and
// gives its exit code.
std::optional<int> RunChildRole(int argc, char** argv);

// Starts this program in the role `name` with `arguments`; the descriptors
// in `handed` stay open in it under the same numbers. Its temporary files go
// below this process's TempRoot(). The child's id, or -1.
pid_t StartChildRole(const std::string& name, const std::vector<std::string>& arguments,
                     const std::vector<int>& handed);

}  // namespace brixo::test

#endif  // BRIXO_TESTS_SUPPORT_CHILD_ROLE_H_
