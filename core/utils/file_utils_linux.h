#ifndef BRIXO_CORE_UTILS_FILE_UTILS_LINUX_H_
#define BRIXO_CORE_UTILS_FILE_UTILS_LINUX_H_

#include <string>

#include "core/utils/file_utils.h"

namespace brixo {

// The data root follows the XDG base directories.
class FileUtilsLinux : public FileUtils {
 public:
  bool IsFileExist(const std::string& path) const override;
  std::string PreferredDocumentPath() const override;
  std::string PreferredCachePath() const override;
  bool CreateFolderAtPath(const char* path) const override;
};

}  // namespace brixo

#endif  // BRIXO_CORE_UTILS_FILE_UTILS_LINUX_H_
