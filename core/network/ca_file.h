#ifndef BRIXO_CORE_NETWORK_CA_FILE_H_
#define BRIXO_CORE_NETWORK_CA_FILE_H_

#include <cstdint>
#include <optional>
#include <string>

#include "core/network/file_identity.h"

namespace brixo {

// The settings' CA file, judged by what it is before a byte of it is read:
// opened without waiting (a pipe with no writer, a device or a folder opens
// at once), then taken only as a regular file of at most kLargestBytes. A
// link is followed to what it names, which is then judged the same way.
class CaFile {
 public:
  // Far above any bundle of authorities.
  static constexpr int64_t kLargestBytes = int64_t{4} * 1024 * 1024;

  // What `path` names now; nothing when it cannot be opened or is not a
  // regular file under the bound.
  static std::optional<CaFile> Open(const std::string& path);

  CaFile(CaFile&& other) noexcept;
  CaFile& operator=(CaFile&& other) noexcept;
  CaFile(const CaFile&) = delete;
  CaFile& operator=(const CaFile&) = delete;
  ~CaFile();

  // The file as it was opened: a change of any of it means new content.
  const FileIdentity& identity() const { return identity_; }
  // The whole text; nothing when a read fails or the file grew past the
  // bound since it was opened.
  std::optional<std::string> Read() const;

 private:
  CaFile(int fd, const FileIdentity& identity) : fd_(fd), identity_(identity) {}

  int fd_ = -1;
  FileIdentity identity_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_NETWORK_CA_FILE_H_
