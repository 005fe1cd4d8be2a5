#include "cocoa/BXCLocalFiles.h"

#include "cocoa/BXCTypes.h"
#include "core/sql/local_file_notices.h"

std::vector<std::string> BXCLocalFiles::takeSetAsideNotices() {
  std::vector<std::string> notices;
  for (const brixo::SetAsideFile& file : brixo::LocalFileNotices::Take()) {
    notices.push_back(
        BXCFormatLocalizedString("S_LOCAL_FILE_SET_ASIDE", {file.path, file.set_aside_path}));
  }
  return notices;
}
