#ifndef BRIXO_CORE_UTILS_FILE_UTILS_H_
#define BRIXO_CORE_UTILS_FILE_UTILS_H_

#include <memory>
#include <string>
#include <vector>

namespace brixo {

// The process-wide file service: the data root, existence tests, folder
// creation, whole-file reads and removal of files and folder trees.
class FileUtils {
 public:
  // Created on first use as the platform's file service.
  static FileUtils* SharedFileUtils();
  static void PurgeFileUtils();

  virtual ~FileUtils() = default;

  // The whole file plus a NUL byte; size gets the bytes read. Null on failure.
  virtual std::unique_ptr<char[]> GetFileData(const char* path, const char* mode,
                                              unsigned long* size) const;
  // Files and folders both count.
  virtual bool IsFileExist(const std::string& path) const = 0;
  // "<data home>/Brixo"; empty when no home folder can be found.
  virtual std::string PreferredDocumentPath() const = 0;
  virtual std::string PreferredCachePath() const = 0;
  // Creates the folder and its parents (new ones private to the user).
  virtual bool CreateFolderAtPath(const char* path) const = 0;
  virtual bool IsDirectoryExist(const std::string& path) const;
  // Creates every missing level, splitting at '/' and '\'.
  virtual bool CreateDirectory(const std::string& path) const;
  // The path must end with '/'; symbolic links inside go as links.
  virtual bool RemoveDirectory(const std::string& path) const;
  // Removes every regular file and sub-folder; other entries stay.
  virtual bool RemoveAllFilesInDirectory(const std::string& path) const;
  virtual bool RemoveAllFilesInDirectory(const std::string& path,
                                         const std::vector<std::string>& keep) const;
  virtual bool RemoveFile(const std::string& path) const;

 private:
  static std::unique_ptr<FileUtils> s_shared_fileutil_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_UTILS_FILE_UTILS_H_
