/*
 * Starts this same executable again with a role flag as its first argument and, in the new
 * process, maps that flag to a registered function. Roles are registered by constructors, so both
 * processes build the same table before RunChildRole looks a name up. The parent passes on its
 * environment with a changed TMPDIR and chosen descriptors.
 */
#include "support/child_role.h"

#include <spawn.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "support/test_environment.h"

namespace brixo::test {
namespace {

constexpr char kRoleFlag[] = "--brixo-child-role=";

// A function-local static exists from its first use, so static ChildRole objects of other files
// can register in whatever order they are initialized.
std::map<std::string, ChildRole::Main>& Roles() {
  static std::map<std::string, ChildRole::Main> roles;
  return roles;
}

// This process's environment with TMPDIR inside its TempRoot(), which this
// process removes at its end: a child that is killed cannot clean up.
std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string(*entry).rfind("TMPDIR=", 0) != 0) entries.emplace_back(*entry);
  }
  entries.push_back("TMPDIR=" + TempRoot());
  return entries;
}

// The pointers refer into `texts`, which must outlive the spawn call unchanged; the closing null
// ends the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ChildRole::ChildRole(const std::string& name, Main main) { Roles()[name] = std::move(main); }

std::optional<int> RunChildRole(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  const std::string flag = argv[1];
  if (flag.rfind(kRoleFlag, 0) != 0) return std::nullopt;
  // sizeof counts the terminating zero, hence the minus one: "--brixo-child-role=echo" gives
  // "echo".
  const auto role = Roles().find(flag.substr(sizeof kRoleFlag - 1));
  // An unknown role still gets an exit code, so the caller does not go on to run tests in the
  // child.
  if (role == Roles().end()) return 127;
  return role->second(std::vector<std::string>(argv + 2, argv + argc));
}

pid_t StartChildRole(const std::string& name, const std::vector<std::string>& arguments,
                     const std::vector<int>& handed) {
  std::vector<std::string> argv = {std::filesystem::read_symlink("/proc/self/exe").string(),
                                   kRoleFlag + name};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment = ChildEnvironment();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A descriptor duplicated onto itself loses close-on-exec in the child.
  for (const int fd : handed) posix_spawn_file_actions_adddup2(&actions, fd, fd);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, Pointers(argv).data(),
                  Pointers(environment).data()) != 0) {
    // A failed spawn may leave pid unspecified.
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace brixo::test
