#ifndef BRIXO_TESTS_SUPPORT_TEST_ENVIRONMENT_H_
#define BRIXO_TESTS_SUPPORT_TEST_ENVIRONMENT_H_

#include <memory>
#include <string>
#include <vector>

#include "core/utils/service_config.h"

namespace brixo::test {

// The fresh folder of this test process; XDG_DATA_HOME, XDG_CACHE_HOME and
// XDG_CONFIG_HOME point below it.
const std::string& TempRoot();

// Points XDG_DATA_HOME, XDG_CACHE_HOME and XDG_CONFIG_HOME at fresh folders
// below TempRoot().
void UseTempXdgFolders();

// A new empty folder below TempRoot().
std::string MakeTempDir(const std::string& prefix = "dir");

// The service settings every test starts with.
std::shared_ptr<const ServiceConfig> TestServiceConfig();

// Names of the entries of a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& folder);

// Source folder of the tests (fixtures live below it).
std::string TestSourceDir();

// Sets the process locale to de_DE.UTF-8 (comma decimal point) for the
// lifetime of the object.
class ScopedGermanLocale {
 public:
  ScopedGermanLocale();
  ~ScopedGermanLocale();
  ScopedGermanLocale(const ScopedGermanLocale&) = delete;
  ScopedGermanLocale& operator=(const ScopedGermanLocale&) = delete;
  bool ok() const { return ok_; }

 private:
  std::string previous_;
  bool ok_ = false;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_SUPPORT_TEST_ENVIRONMENT_H_
