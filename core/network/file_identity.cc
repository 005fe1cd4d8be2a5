/*
 * Reduces stat results to comparable identities, with both times as whole nanoseconds.
 */
#include "core/network/file_identity.h"

namespace brixo {

namespace {

int64_t NanosecondsOf(const timespec& time) {
  constexpr int64_t kNanosecondsPerSecond = 1000000000;
  // Widened before multiplying; 2 s and 5 ns give 2000000005.
  return static_cast<int64_t>(time.tv_sec) * kNanosecondsPerSecond + time.tv_nsec;
}

}  // namespace

FileIdentity FileIdentity::Of(const struct stat& info) {
  return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                      static_cast<int64_t>(info.st_size), NanosecondsOf(info.st_mtim),
                      NanosecondsOf(info.st_ctim)};
}

std::optional<FileIdentity> FileIdentity::OfPath(const std::string& path) {
  struct stat info = {};
  // Every stat failure, a denied folder as much as a missing file, gives nothing.
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return Of(info);
}

}  // namespace brixo
