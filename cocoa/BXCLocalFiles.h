#ifndef BRIXO_COCOA_BXC_LOCAL_FILES_H_
#define BRIXO_COCOA_BXC_LOCAL_FILES_H_

#include <string>
#include <vector>

// What became of the local data files the user must hear about.
class BXCLocalFiles {
 public:
  // One text per damaged file that was set aside (renamed beside itself and
  // kept) since the last call, naming both paths; each file is told once.
  static std::vector<std::string> takeSetAsideNotices();
};

#endif  // BRIXO_COCOA_BXC_LOCAL_FILES_H_
