#include "core/network/ca_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace brixo {

std::optional<CaFile> CaFile::Open(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat info = {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kLargestBytes) {
    close(fd);
    return std::nullopt;
  }
  return CaFile(fd, FileIdentity::Of(info));
}

CaFile::CaFile(CaFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), identity_(other.identity_) {}

CaFile& CaFile::operator=(CaFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    identity_ = other.identity_;
  }
  return *this;
}

CaFile::~CaFile() {
  if (fd_ >= 0) close(fd_);
}

// Read to its end whatever its size said: a file the kernel sizes as 0 may
// still hold text, and one that grew is caught at the bound.
std::optional<std::string> CaFile::Read() const {
  std::string text;
  char buffer[64 * 1024];
  for (off_t offset = 0;;) {
    const ssize_t got = pread(fd_, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return text;
    if (static_cast<int64_t>(text.size()) + got > kLargestBytes) return std::nullopt;
    text.append(buffer, static_cast<size_t>(got));
    offset += got;
  }
}

}  // namespace brixo
