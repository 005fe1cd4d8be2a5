#include "support/hostile_ca_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/test_environment.h"
#include "support/test_service.h"

namespace brixo::test {

std::vector<HostileCaFile> HostileCaFiles() {
  const std::string folder = MakeTempDir("hostile-ca");
  const std::string fifo = folder + "/fifo.pem";
  mkfifo(fifo.c_str(), 0600);
  std::filesystem::create_symlink(fifo, folder + "/link.pem");
  // The test service's CA, then a hundred megabytes that take no disk.
  const std::string large = folder + "/large.pem";
  std::filesystem::copy_file(TestService::CaFile(), large);
  std::filesystem::resize_file(large, 100 * 1024 * 1024);
  // No mode keeps the superuser from reading a file: the kernel's view of
  // this process's memory fails its read at offset 0 for anyone.
  std::string unreadable = folder + "/unreadable.pem";
  std::filesystem::copy_file(TestService::CaFile(), unreadable);
  chmod(unreadable.c_str(), 0);
  if (geteuid() == 0) unreadable = "/proc/self/mem";
  return {
      {"a pipe with no writer", fifo},
      {"a device without end", "/dev/zero"},
      {"a folder", folder},
      {"a link to a pipe", folder + "/link.pem"},
      {"an unreadable file", unreadable},
      {"100 MB starting with the CA", large},
  };
}

}  // namespace brixo::test
