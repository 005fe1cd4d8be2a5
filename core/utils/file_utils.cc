/*
 * Implements the shared part of the file service: whole-file reads, creation of nested folders,
 * and removal of files and trees. One instance is made on demand under a mutex. Emptying a folder
 * goes entry by entry and hands each sub-folder to the tree removal, which deletes contents before
 * their folder.
 */
#include "core/utils/file_utils.h"

#include <dirent.h>
#include <errno.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "core/utils/check.h"
#include "core/utils/file_utils_linux.h"
#include "core/utils/log.h"

namespace brixo {
namespace {

std::mutex g_shared_mutex;

constexpr mode_t kPrivateFolderMode = 0700;
// Folders nftw may hold open at once; a deeper tree still works, but more slowly.
constexpr int kMaxOpenFolders = 64;

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// An empty path is not refused here; it goes on to nftw or opendir, which fail on it.
bool RefusedWithoutTrailingSlash(const std::string& path) {
  if (path.empty() || path.back() == '/') return false;
  log_error("Fail to remove directory, path must termniate with '/': %s", path.c_str());
  return true;
}

// A non-zero result ends the nftw walk, so the first entry that cannot be removed stops the
// removal, and what went before it stays deleted.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  if (std::remove(path) == 0) return 0;
  log("Fail to remove:%s ", path);
  return 1;
}

bool IsFolderOpenable(const std::string& path) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
  return dir != nullptr;
}

// Pieces end with their separator; the text after the last one is the last piece.
std::vector<std::string> PathPieces(const std::string& path) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    // "/a/b" gives "/", "a/" and "b", so joining the pieces one by one yields each level in turn.
    if (path[i] == '/' || path[i] == '\\') {
      pieces.push_back(path.substr(start, i + 1 - start));
      start = i + 1;
    }
  }
  if (!pieces.empty() && start < path.size()) pieces.push_back(path.substr(start));
  return pieces;
}

// The entry's type; an unknown one is found without following a link.
unsigned char EntryType(const std::string& folder, const dirent& entry) {
  // Some file systems do not fill in d_type. The name is appended straight to the folder, which
  // must therefore end with '/'.
  if (entry.d_type != DT_UNKNOWN) return entry.d_type;
  struct stat status {};
  if (lstat((folder + entry.d_name).c_str(), &status) != 0) return DT_UNKNOWN;
  return IFTODT(status.st_mode);
}

bool IsDotEntry(const std::string& name) { return name == "." || name == ".."; }

}  // namespace

std::unique_ptr<FileUtils> FileUtils::s_shared_fileutil_;

FileUtils* FileUtils::SharedFileUtils() {
  std::lock_guard lock(g_shared_mutex);
  if (!s_shared_fileutil_) s_shared_fileutil_ = std::make_unique<FileUtilsLinux>();
  return s_shared_fileutil_.get();
}

// Pointers handed out earlier dangle after this; the next SharedFileUtils() makes a new object.
void FileUtils::PurgeFileUtils() {
  std::lock_guard lock(g_shared_mutex);
  s_shared_fileutil_.reset();
}

// On failure size keeps its old value, so test the pointer before using it.
std::unique_ptr<char[]> FileUtils::GetFileData(const char* path, const char* mode,
                                               unsigned long* size) const {
  if (path == nullptr || mode == nullptr || *path == '\0') return nullptr;
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path, mode));
  if (!file) return nullptr;
  // A folder opens too, but its "length" is no file length.
  struct stat status {};
  if (fstat(fileno(file.get()), &status) != 0 || S_ISDIR(status.st_mode)) return nullptr;
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return nullptr;
  const long length = std::ftell(file.get());
  if (length < 0) return nullptr;
  std::rewind(file.get());
  auto buffer = std::make_unique<char[]>(static_cast<size_t>(length) + 1);
  // May read fewer bytes than the measured length, for instance when the file shrinks meanwhile,
  // so the NUL and size follow the bytes really read.
  const size_t read = std::fread(buffer.get(), 1, static_cast<size_t>(length), file.get());
  buffer[read] = '\0';
  if (size != nullptr) *size = read;
  return buffer;
}

bool FileUtils::IsDirectoryExist(const std::string& path) const {
  struct stat status {};
  // stat follows links, so a link to a folder counts as a folder.
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool FileUtils::CreateDirectory(const std::string& path) const {
  if (!BRIXO_CHECK(!path.empty())) return false;
  if (IsDirectoryExist(path)) return true;
  std::string prefix;
  for (const std::string& piece : PathPieces(path)) {
    prefix += piece;
    if (IsFolderOpenable(prefix)) continue;
    // EEXIST passes because a level can exist without being readable, or appear between the test
    // above and this call.
    if (mkdir(prefix.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool FileUtils::RemoveDirectory(const std::string& path) const {
  if (RefusedWithoutTrailingSlash(path)) return false;
  // FTW_DEPTH visits contents first, as a folder must be empty to be removed; FTW_PHYS does not
  // follow links, so their targets survive.
  return nftw(path.c_str(), &RemoveEntry, kMaxOpenFolders, FTW_DEPTH | FTW_PHYS) == 0;
}

bool FileUtils::RemoveAllFilesInDirectory(const std::string& path) const {
  return RemoveAllFilesInDirectory(path, {});
}

// The names in keep are matched against the entries directly in this folder; the same name deeper
// down goes with its sub-folder.
bool FileUtils::RemoveAllFilesInDirectory(const std::string& path,
                                          const std::vector<std::string>& keep) const {
  if (RefusedWithoutTrailingSlash(path)) return false;
  std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
  if (!dir) return false;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (IsDotEntry(name) || std::find(keep.begin(), keep.end(), name) != keep.end()) continue;
    const unsigned char type = EntryType(path, *entry);
    if (type == DT_REG) {
      // The first failure ends the work, leaving the remaining entries in place.
      const bool success = RemoveFile(path + name);
      if (!BRIXO_CHECK(success)) return false;
    } else if (type == DT_DIR) {
      // The final '/' is needed, since RemoveDirectory refuses a path without it.
      const bool success = RemoveDirectory(path + name + "/");
      if (!BRIXO_CHECK(success)) return false;
    } else {
      // Links, sockets and pipes end up here; they stay, and the result can still be true.
      log_warning(
          "FileUtils::RemoveAllFilesInDirectory will not delete such type of file, name is %s, "
          "type is %d",
          name.c_str(), type);
    }
  }
  return true;
}

bool FileUtils::RemoveFile(const std::string& path) const { return std::remove(path.c_str()) == 0; }

}  // namespace brixo
