#include "core/network/file_identity.h"

namespace brixo {

FileIdentity FileIdentity::Of(const struct stat& info) {
  constexpr int64_t kNanosecondsPerSecond = 1000000000;
  return FileIdentity{
      static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
      static_cast<int64_t>(info.st_size),
      static_cast<int64_t>(info.st_mtim.tv_sec) * kNanosecondsPerSecond + info.st_mtim.tv_nsec};
}

std::optional<FileIdentity> FileIdentity::OfPath(const std::string& path) {
  struct stat info = {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return Of(info);
}

}  // namespace brixo
