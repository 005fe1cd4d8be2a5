/*
 * Supplies the Linux part of the file service: the existence test, the data root and folder
 * creation with parents. The data root is taken from the environment first and from the user
 * database last, and only absolute paths are accepted, so it does not depend on the working
 * directory.
 */
#include "core/utils/file_utils_linux.h"

#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/utils/check.h"
#include "core/utils/log.h"

namespace brixo {
namespace {

constexpr mode_t kOwnerOnlyFolderMode = 0700;

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string PasswdHome() {
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  // A user without an entry gives 0 with found null, so both are tested. The strings of entry live
  // in buffer, hence the return by copy.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      !IsAbsolute(found->pw_dir)) {
    return {};
  }
  return found->pw_dir;
}

// $XDG_DATA_HOME when absolute, else <home>/.local/share; empty without a home.
std::string DataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (IsAbsolute(xdg)) return xdg;
  const char* home = std::getenv("HOME");
  const std::string base = IsAbsolute(home) ? std::string(home) : PasswdHome();
  if (base.empty()) return {};
  return base + "/.local/share";
}

// mkdir -p; 0 or the errno of the level that failed.
int MakeFolders(const std::string& path) {
  // Starts at 1 to skip the root slash: "/a/b" makes "/a", then, with no slash left, the whole
  // "/a/b".
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string level = path.substr(0, slash);
    if (!level.empty() && mkdir(level.c_str(), kOwnerOnlyFolderMode) != 0 && errno != EEXIST) {
      return errno;
    }
    if (slash == std::string::npos) return 0;
  }
}

}  // namespace

bool FileUtilsLinux::IsFileExist(const std::string& path) const {
  struct stat status {};
  return stat(path.c_str(), &status) == 0;
}

std::string FileUtilsLinux::PreferredDocumentPath() const {
  const std::string data_home = DataHome();
  if (!BRIXO_CHECK(!data_home.empty())) return {};
  // Makes the parent only; the "Brixo" folder itself is not created here.
  MakeFolders(data_home);
  return data_home + "/Brixo";
}

std::string FileUtilsLinux::PreferredCachePath() const { return PreferredDocumentPath(); }

bool FileUtilsLinux::CreateFolderAtPath(const char* path) const {
  if (path == nullptr || *path == '\0') return false;
  const int error = MakeFolders(path);
  // MakeFolders also accepts a plain file at the path, as mkdir reports EEXIST for it, so the
  // folder test decides; that case is logged as ENOTDIR.
  if (error == 0 && IsDirectoryExist(path)) return true;
  const std::string reason = std::string(path) + ": " + std::strerror(error != 0 ? error : ENOTDIR);
  log_error("Cannot create directory %s", reason.c_str());
  return false;
}

}  // namespace brixo
