#ifndef BRIXO_COCOA_BXC_FILE_OFFER_H_
#define BRIXO_COCOA_BXC_FILE_OFFER_H_

#include <cstdint>
#include <string>

// A file the user offered for upload, as it was then: the file its path led
// to, with links resolved, and that file's version. An upload sends it only
// while it is still that file, unchanged.
class BXCFileOffer {
 public:
  // Asks the file system about `path` without opening it. A path that names
  // nothing gives an offer no file will ever match.
  static BXCFileOffer examine(const std::string& path);

  // The offered file's path; no link in its last part.
  const std::string& path() const { return path_; }
  // -1 when the path named nothing.
  int64_t size() const { return size_; }

  uint64_t device() const { return device_; }
  uint64_t inode() const { return inode_; }
  int64_t modifiedNanoseconds() const { return modifiedNs_; }
  // The last change of anything about the file, which no user can set back.
  int64_t changedNanoseconds() const { return changedNs_; }

 private:
  std::string path_;
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
  int64_t size_ = -1;
  int64_t modifiedNs_ = 0;
  int64_t changedNs_ = 0;
};

#endif  // BRIXO_COCOA_BXC_FILE_OFFER_H_
