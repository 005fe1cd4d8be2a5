/*
 * Gives the test process its own folders, service settings and locale switch. The XDG folders and
 * MakeTempDir all build below the one folder that TempRoot creates on its first call.
 */
#include "support/test_environment.h"

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <filesystem>
#include <string>

namespace brixo::test {
namespace {

std::string MakeProcessRoot() {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/brixo-test-XXXXXX";
  // mkdtemp writes its choice over the X's in `pattern` itself, which then names the new folder.
  if (mkdtemp(pattern.data()) == nullptr) return "/tmp";
  return pattern;
}

}  // namespace

const std::string& TempRoot() {
  static const std::string root = MakeProcessRoot();
  return root;
}

void UseTempXdgFolders() {
  for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
    const std::string folder = TempRoot() + "/" + name;
    std::filesystem::create_directories(folder);
    // The 1 overwrites values inherited from the caller's environment.
    setenv(name, folder.c_str(), 1);
  }
}

std::string MakeTempDir(const std::string& prefix) {
  static std::atomic<int> counter{0};
  // All prefixes share the counter: "a" and then "b" give a-1 and b-2.
  const std::string path = TempRoot() + "/" + prefix + "-" + std::to_string(++counter);
  std::filesystem::create_directories(path);
  return path;
}

std::shared_ptr<const ServiceConfig> TestServiceConfig() {
  auto config = ServiceConfig::Load("", [](const char*) -> const char* { return nullptr; });
  config.Set("service_domain", "brixo.test", "test");
  config.Set("box_host", "box.brixo.test", "test");
  config.Set("support_email", "support@brixo.test", "test");
  config.Set("app_key", "0123456789abcdef0123456789abcdef", "test");
  config.Set("app_secret", "fedcba9876543210fedcba9876543210", "test");
  config.Set("signature_positions", "31,0,7,8,15,16,23,24", "test");
  return std::make_shared<const ServiceConfig>(std::move(config));
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator promises no order, so tests could not compare the names without this.
  std::sort(names.begin(), names.end());
  return names;
}

std::string TestSourceDir() { return BRIXO_TEST_SOURCE_DIR; }

// With null, setlocale only reports the current locale; the name is copied because a later call
// may overwrite its buffer.
ScopedGermanLocale::ScopedGermanLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
  // Null means the locale is not installed: the old one stays in force and ok() is false.
  ok_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

ScopedGermanLocale::~ScopedGermanLocale() { std::setlocale(LC_ALL, previous_.c_str()); }

}  // namespace brixo::test
