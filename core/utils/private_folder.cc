/*
 * Makes folders that only the current user can enter and files that only that user can read. Claim
 * works from the outside in: the parent is created and its owner checked, then the folder itself,
 * and only then are loose permissions narrowed. Each step relies on the one before, so a folder
 * with a foreign owner is refused before anything in it is changed. Ownership is judged by the
 * effective user id.
 */
#include "core/utils/private_folder.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/utils/file_utils.h"

namespace brixo {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kOthersBits = 077;
// Bounds the descriptors nftw holds; a deeper tree is still walked in full.
constexpr int kFoldersOpenAtOnce = 64;

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Expects trailing slashes to be gone: "/a/b" gives "/a" and "/a" gives "/", while "/a/b/" would
// give "/a/b".
std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

FolderRefusal Unusable(const std::string& folder, int error) {
  return FolderRefusal{FolderRefusal::Reason::kUnusable, folder, std::strerror(error)};
}

// The folder holding the data may also be the system's (a shared /tmp, a
// mount point); the data's own folder is the user's alone.
bool Trusted(uid_t owner, bool system_too) {
  return owner == geteuid() || (system_too && owner == 0);
}

// The folder at `path` as it is reached: a link is judged by where it leads.
std::optional<FolderRefusal> CheckOwner(const std::string& path, bool system_too) {
  struct stat link {};
  // lstat sees the link itself and stat its target, so a refusal can tell a link leading to
  // another user's place from a folder that user owns. A dangling link fails at the stat.
  if (lstat(path.c_str(), &link) != 0) return Unusable(path, errno);
  const bool is_link = S_ISLNK(link.st_mode);
  struct stat target = link;
  if (is_link && stat(path.c_str(), &target) != 0) return Unusable(path, errno);
  if (!Trusted(target.st_uid, system_too)) {
    using Reason = FolderRefusal::Reason;
    return FolderRefusal{is_link ? Reason::kLinkToOther : Reason::kOwnedByOther, path, ""};
  }
  if (!S_ISDIR(target.st_mode)) return Unusable(path, ENOTDIR);
  return std::nullopt;
}

// Group and others lose every right; entries of other owners and links stay.
int NarrowEntry(const char* path, const struct stat* status, int type, FTW*) {
  // Returning 0 keeps the walk going, also past skipped entries.
  if (status->st_uid != geteuid() || (status->st_mode & kOthersBits) == 0) return 0;
  if (type == FTW_D) chmod(path, kFolderMode);
  // The owner's own bits stay as they are: 0644 becomes 0600 and 0755 becomes 0700.
  if (type == FTW_F) chmod(path, status->st_mode & S_IRWXU);
  return 0;
}

void NarrowTree(const std::string& folder) {
  // FTW_PHYS does not follow links, so a folder reached through a link must be resolved first, or
  // the walk would see just the link.
  const std::unique_ptr<char, decltype(&std::free)> real(realpath(folder.c_str(), nullptr),
                                                         &std::free);
  if (real) nftw(real.get(), &NarrowEntry, kFoldersOpenAtOnce, FTW_PHYS);
}

}  // namespace

std::optional<FolderRefusal> PrivateFolder::Claim(const std::string& path) {
  const std::string folder = WithoutTrailingSlashes(path);
  // A relative path would depend on the working directory, so it is refused, as is an empty one.
  if (folder.empty() || folder.front() != '/') return Unusable(folder, EINVAL);
  const std::string parent = ParentOf(folder);
  if (!FileUtils::SharedFileUtils()->CreateDirectory(parent)) return Unusable(parent, errno);
  if (auto refused = CheckOwner(parent, true)) return refused;
  // An existing entry is no failure here; CheckOwner decides next whether it is a folder of this
  // user.
  if (mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST) return Unusable(folder, errno);
  if (auto refused = CheckOwner(folder, false)) return refused;
  struct stat status {};
  if (stat(folder.c_str(), &status) != 0) return Unusable(folder, errno);
  // The top folder's mode decides: when it is already closed to others, its contents are not
  // walked.
  if ((status.st_mode & kOthersBits) != 0) NarrowTree(folder);
  return std::nullopt;
}

std::FILE* PrivateFolder::CreateFile(const std::string& path) {
  // The mode given to open counts just for a new file, so fchmod narrows one that already existed.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return nullptr;
  std::FILE* const file = fchmod(fd, S_IRUSR | S_IWUSR) == 0 ? fdopen(fd, "wb") : nullptr;
  if (file == nullptr) {
    // close may overwrite errno, which the caller reads for the cause.
    const int error = errno;
    close(fd);
    errno = error;
  }
  return file;
}

}  // namespace brixo
