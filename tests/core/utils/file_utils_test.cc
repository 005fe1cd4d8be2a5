/*
 * Checks FileUtils against real temporary folders: removing, creating and reading files, and
 * choosing the data root. Most tests build a small tree, make one or more calls, and then look at
 * the disk as well as at the returned value. Log lines, failed checks and environment variables
 * are process-wide, so they are captured or saved for a test and restored after it. Removal is
 * tried with links that lead outside the tree, whose targets must survive.
 */
#include "core/utils/file_utils.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/utils/check.h"
#include "core/utils/log.h"
#include "support/test_environment.h"

namespace brixo::test {
namespace {

namespace fs = std::filesystem;

FileUtils& Files() { return *FileUtils::SharedFileUtils(); }

void WriteFile(const std::string& path, const std::string& content = "data") {
  std::ofstream(path, std::ios::binary) << content;
}

mode_t ModeOf(const std::string& path) {
  struct stat status {};
  // The mask drops the file type bits and keeps the permission bits, so a private folder's 040700
  // compares as 0700.
  stat(path.c_str(), &status);
  return status.st_mode & 07777;
}

// Collects log lines for as long as it lives and then gives the log back to the earlier sink. The
// sink holds this object's address, so the object must stay where it was built.
class LogCapture {
 public:
  LogCapture()
      : previous_(
            SetLogSink([this](LogLevel, const std::string& line) { lines.push_back(line); })) {}
  ~LogCapture() { SetLogSink(previous_); }
  std::vector<std::string> lines;

 private:
  // Declared after lines on purpose of order: members are built in the order of declaration, and
  // the sink is installed while this one is initialised, so the vector it writes to already
  // exists.
  LogSink previous_;
};

// A folder with a file, an empty folder, a filled folder, a link to a file
// outside and the accounts database.
std::string FilledFolder(const std::string& outside_file) {
  // MakeTempDir gives a path without a closing slash, and the removing calls refuse such a path.
  const std::string folder = MakeTempDir("fill") + "/";
  WriteFile(folder + "file");
  WriteFile(folder + "Accounts.db");
  fs::create_directory(folder + "empty");
  fs::create_directories(folder + "filled/deeper");
  WriteFile(folder + "filled/a");
  WriteFile(folder + "filled/deeper/b");
  fs::create_symlink(outside_file, folder + "link");
  return folder;
}

TEST(FileUtilsTest, RemoveAllTakesFilesAndFoldersButNoLinks) {
  const std::string outside = MakeTempDir("outside") + "/target";
  WriteFile(outside, "keep me");
  LogCapture log;

  const std::string folder = FilledFolder(outside);
  ASSERT_TRUE(Files().RemoveAllFilesInDirectory(folder));
  // The link is left in place with one log line, and the call still returns true.
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"link"});
  EXPECT_TRUE(fs::is_symlink(folder + "link"));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0],
            "FileUtils::RemoveAllFilesInDirectory will not delete such type of file, name is link, "
            "type is 10");

  const std::string kept = FilledFolder(outside);
  // The names to keep are matched in the top folder, and a kept folder keeps its contents:
  // "filled" still holds "a" and "deeper". The link remains here too, although it is not on the
  // list.
  ASSERT_TRUE(Files().RemoveAllFilesInDirectory(kept, {"Accounts.db", "filled"}));
  EXPECT_EQ(FolderEntries(kept), (std::vector<std::string>{"Accounts.db", "filled", "link"}));
  EXPECT_EQ(FolderEntries(kept + "filled"), (std::vector<std::string>{"a", "deeper"}));

  // Reading the target shows that the link was not followed and the file behind it not emptied.
  std::ifstream target(outside);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(target), {}), "keep me");
}

TEST(FileUtilsTest, RemoveDirectoryRemovesLinksNotWhatTheyPointTo) {
  const std::string outside = MakeTempDir("outside");
  WriteFile(outside + "/precious");
  const std::string tree = MakeTempDir("tree") + "/";
  fs::create_directories(tree + "a/b");
  // The link sits two levels down and points to a folder. Walking through it would delete
  // "precious"; only the link itself may go, or the tree could not be removed.
  fs::create_directory_symlink(outside, tree + "a/b/out");
  ASSERT_TRUE(Files().RemoveDirectory(tree));
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_EQ(FolderEntries(outside), std::vector<std::string>{"precious"});
}

TEST(FileUtilsTest, PathsWithoutTrailingSlashAreRefused) {
  const std::string folder = MakeTempDir("refuse");
  WriteFile(folder + "/file");
  LogCapture log;
  // Each of the three refusals adds one log line and leaves the folder as it was.
  EXPECT_FALSE(Files().RemoveDirectory(folder));
  EXPECT_FALSE(Files().RemoveAllFilesInDirectory(folder));
  EXPECT_FALSE(Files().RemoveAllFilesInDirectory(folder, {"x"}));
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"file"});
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_EQ(log.lines[0], "Fail to remove directory, path must termniate with '/': " + folder);
  EXPECT_FALSE(Files().RemoveDirectory(""));
  EXPECT_FALSE(Files().RemoveAllFilesInDirectory(folder + "/missing/"));
}

// Puts an environment variable back as it was.
class ScopedEnv {
 public:
  // Keeps "unset" apart from "set but empty", since the two are restored differently. The value is
  // copied because a later setenv may invalidate the pointer from getenv.
  explicit ScopedEnv(const char* name) : name_(name) {
    const char* value = std::getenv(name);
    had_value_ = value != nullptr;
    if (had_value_) value_ = value;
  }
  ~ScopedEnv() {
    if (had_value_) {
      setenv(name_, value_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; string literals do.
  const char* name_;
  bool had_value_ = false;
  std::string value_;
};

TEST(FileUtilsTest, DataRootFollowsXdgRules) {
  const ScopedEnv saved_home("HOME");
  const ScopedEnv saved_data("XDG_DATA_HOME");
  const std::string home = MakeTempDir("home");
  const std::string data = MakeTempDir("data");
  setenv("HOME", home.c_str(), 1);
  struct Case {
    const char* xdg;  // null: unset
    std::string root;
  };
  // Only an absolute XDG_DATA_HOME is used. Unset, relative and empty values fall back to
  // .local/share under HOME.
  const std::vector<Case> cases = {
      {data.c_str(), data + "/Brixo"},
      {nullptr, home + "/.local/share/Brixo"},
      {"relative/data", home + "/.local/share/Brixo"},
      {"", home + "/.local/share/Brixo"},
  };
  for (const Case& c : cases) {
    if (c.xdg != nullptr) {
      setenv("XDG_DATA_HOME", c.xdg, 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    EXPECT_EQ(Files().PreferredDocumentPath(), c.root) << (c.xdg ? c.xdg : "(unset)");
    EXPECT_EQ(Files().PreferredCachePath(), c.root);
  }
  // The home folder began empty, so asking for the path has made the missing parents, closed to
  // other users. The last folder, Brixo, is not made by asking.
  EXPECT_EQ(ModeOf(home + "/.local"), 0700u);
  EXPECT_EQ(ModeOf(home + "/.local/share"), 0700u);
  EXPECT_FALSE(fs::exists(home + "/.local/share/Brixo"));
  EXPECT_FALSE(fs::exists("relative"));
}

TEST(FileUtilsTest, NewFoldersArePrivateExistingOnesKeepTheirMode) {
  const std::string base = MakeTempDir("modes");
  fs::create_directory(base + "/open");
  // Set explicitly, because the umask may have taken bits from the mode of a newly made folder.
  fs::permissions(base + "/open", fs::perms(0755));
  ASSERT_TRUE(Files().CreateDirectory(base + "/open/x/y"));
  EXPECT_EQ(ModeOf(base + "/open"), 0755u);
  EXPECT_EQ(ModeOf(base + "/open/x"), 0700u);
  EXPECT_EQ(ModeOf(base + "/open/x/y"), 0700u);
  ASSERT_TRUE(Files().CreateDirectory(base + "\\ignored/z/"));
  EXPECT_TRUE(Files().IsDirectoryExist(base + "\\ignored/z"));
  ASSERT_TRUE(Files().CreateFolderAtPath((base + "/open/p/q").c_str()));
  EXPECT_EQ(ModeOf(base + "/open/p"), 0700u);
  EXPECT_EQ(ModeOf(base + "/open/p/q"), 0700u);
  // A folder that already exists counts as success.
  EXPECT_TRUE(Files().CreateFolderAtPath((base + "/open").c_str()));

  // A bare name without any slash returns true and makes nothing, so true alone does not prove
  // that the folder is there.
  EXPECT_TRUE(Files().CreateDirectory("abc"));
  EXPECT_FALSE(fs::exists("abc"));
  std::vector<CheckFailure> failures;
  const CheckHandler previous =
      SetCheckHandler([&](const CheckFailure& failure) { failures.push_back(failure); });
  // An empty path fails a check, so a handler is installed to record it in place of the default
  // one.
  EXPECT_FALSE(Files().CreateDirectory(""));
  SetCheckHandler(previous);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].function, "CreateDirectory");
  EXPECT_EQ(failures[0].expression, "!path.empty()");
}

TEST(FileUtilsTest, CreateFolderOverAFileFailsAndSaysWhy) {
  const std::string base = MakeTempDir("over");
  WriteFile(base + "/file");
  LogCapture log;
  // Here a file stands in the middle of the path, and in the next call at its end. Both fail with
  // a log line, and the first carries the system's error text.
  EXPECT_FALSE(Files().CreateFolderAtPath((base + "/file/sub").c_str()));
  EXPECT_FALSE(Files().CreateFolderAtPath((base + "/file").c_str()));
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0], "Cannot create directory " + base + "/file/sub: Not a directory");
  EXPECT_FALSE(Files().CreateDirectory(base + "/file/sub"));
}

TEST(FileUtilsTest, GetFileDataReadsWholeFilesWithATrailingNul) {
  const std::string base = MakeTempDir("read");
  WriteFile(base + "/empty", "");
  // The length is given because a plain C string would end at the inner zero byte.
  WriteFile(base + "/bytes", std::string("ab\0c", 4));
  // Starts at 99 so that the 0 expected for the empty file must have been written by the call.
  unsigned long size = 99;
  std::unique_ptr<char[]> empty = Files().GetFileData((base + "/empty").c_str(), "rb", &size);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(empty[0], '\0');
  std::unique_ptr<char[]> bytes = Files().GetFileData((base + "/bytes").c_str(), "rb", &size);
  ASSERT_NE(bytes, nullptr);
  // Reads one byte past the reported size: four bytes of content and the added NUL make five. The
  // NUL is not counted in size.
  EXPECT_EQ(std::string(bytes.get(), size + 1), std::string("ab\0c\0", 5));
  EXPECT_NE(Files().GetFileData((base + "/bytes").c_str(), "rb", nullptr), nullptr);

  EXPECT_EQ(Files().GetFileData((base + "/missing").c_str(), "rb", &size), nullptr);
  EXPECT_EQ(Files().GetFileData(base.c_str(), "rb", &size), nullptr);
  EXPECT_EQ(Files().GetFileData("", "rb", &size), nullptr);
  EXPECT_EQ(Files().GetFileData(nullptr, "rb", &size), nullptr);
  EXPECT_EQ(Files().GetFileData((base + "/bytes").c_str(), nullptr, &size), nullptr);

  // IsFileExist is true for a folder as well, while IsDirectoryExist is false for a plain file.
  EXPECT_TRUE(Files().IsFileExist(base));
  EXPECT_TRUE(Files().IsFileExist(base + "/empty"));
  EXPECT_FALSE(Files().IsFileExist(base + "/missing"));
  EXPECT_FALSE(Files().IsDirectoryExist(base + "/empty"));
  EXPECT_TRUE(Files().RemoveFile(base + "/empty"));
  EXPECT_FALSE(Files().RemoveFile(base + "/empty"));
}

TEST(FileUtilsTest, OneSharedInstanceUntilPurged) {
  FileUtils* first = FileUtils::SharedFileUtils();
  EXPECT_EQ(FileUtils::SharedFileUtils(), first);
  // A pointer taken before the purge must not be used after it. The new one is only checked for
  // null, as it may have the old address again.
  FileUtils::PurgeFileUtils();
  EXPECT_NE(FileUtils::SharedFileUtils(), nullptr);
}

}  // namespace
}  // namespace brixo::test
