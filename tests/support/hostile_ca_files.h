#ifndef BRIXO_TESTS_SUPPORT_HOSTILE_CA_FILES_H_
#define BRIXO_TESTS_SUPPORT_HOSTILE_CA_FILES_H_

#include <string>
#include <vector>

namespace brixo::test {

// Paths a CA file setting may name that no connection can trust, each of
// which once stopped or starved the connections of the whole process: a pipe
// with no writer, a device that never ends, a folder, a link to a pipe, a
// file that cannot be read and one far too large although it starts with the
// test service's CA. Made in a temporary folder of their own.
struct HostileCaFile {
  std::string name;
  std::string path;
};
std::vector<HostileCaFile> HostileCaFiles();

}  // namespace brixo::test

#endif  // BRIXO_TESTS_SUPPORT_HOSTILE_CA_FILES_H_
