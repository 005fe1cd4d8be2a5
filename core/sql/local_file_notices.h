#ifndef BRIXO_CORE_SQL_LOCAL_FILE_NOTICES_H_
#define BRIXO_CORE_SQL_LOCAL_FILE_NOTICES_H_

#include <string>
#include <vector>

namespace brixo {

// A damaged local file that was renamed and kept, not deleted.
struct SetAsideFile {
  std::string path;
  std::string set_aside_path;
};

// What the user has still to be told about damaged local files: each file is
// handed out once. Any thread.
class LocalFileNotices {
 public:
  static void Add(SetAsideFile file);
  // Every file added since the last call, in the order they were set aside.
  static std::vector<SetAsideFile> Take();
};

}  // namespace brixo

#endif  // BRIXO_CORE_SQL_LOCAL_FILE_NOTICES_H_
