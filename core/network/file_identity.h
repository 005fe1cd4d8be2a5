#ifndef BRIXO_CORE_NETWORK_FILE_IDENTITY_H_
#define BRIXO_CORE_NETWORK_FILE_IDENTITY_H_

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

namespace brixo {

// One version of one file: where it lives, its size, the last change of its
// content and the last change of anything about it. A file offered for upload
// is sent only while these still hold. The modification time can be set back
// by anyone who writes the file; the change time cannot.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;

  static FileIdentity Of(const struct stat& info);
  // What `path` names now, following links; nothing when it names nothing.
  static std::optional<FileIdentity> OfPath(const std::string& path);

  bool operator==(const FileIdentity&) const = default;
};

}  // namespace brixo

#endif  // BRIXO_CORE_NETWORK_FILE_IDENTITY_H_
