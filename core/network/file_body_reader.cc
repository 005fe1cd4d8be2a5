#include "core/network/file_body_reader.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace brixo {

FileBodyReader::FileBodyReader(const std::vector<uint8_t>& frame, size_t file_offset,
                               std::string path, std::optional<FileIdentity> offered)
    : frame_(frame),
      file_offset_(std::min(file_offset, frame.size())),
      path_(std::move(path)),
      offered_(offered) {}

FileBodyReader::~FileBodyReader() {
  if (fd_ >= 0) close(fd_);
}

// Non-blocking, so that a FIFO put in the file's place cannot hold the worker.
bool FileBodyReader::Open() {
  fd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
  if (fd_ < 0) {
    // A link where a file was offered: what it leads to was never offered.
    if (errno == ELOOP && offered_) return Refuse(kNotOffered);
    return Refuse(std::string("cannot open the file: ") + std::strerror(errno));
  }
  if (fstat(fd_, &opened_) != 0 || !S_ISREG(opened_.st_mode)) return Refuse("not a regular file");
  if (offered_ && FileIdentity::Of(opened_) != *offered_) return Refuse(kNotOffered);
  file_size_ = opened_.st_size;
  // Files of the kernel's own, such as those of /proc, read 0 and yield more.
  if (file_size_ == 0 && HoldsByteAt(0)) return Refuse(kSizeUnknown);
  return true;
}

bool FileBodyReader::Refuse(const std::string& reason) {
  failure_ = reason;
  return false;
}

bool FileBodyReader::HoldsByteAt(int64_t position) const {
  char byte = 0;
  ssize_t got = -1;
  do {
    got = pread(fd_, &byte, 1, position);
  } while (got < 0 && errno == EINTR);
  return got > 0;
}

int64_t FileBodyReader::Size() const { return static_cast<int64_t>(frame_.size()) + file_size_; }

size_t FileBodyReader::Read(char* buffer, size_t size, size_t count, void* reader) {
  return static_cast<FileBodyReader*>(reader)->ReadSome(buffer, size * count);
}

size_t FileBodyReader::ReadSome(char* buffer, size_t wanted) {
  if (!failure_.empty()) return CURL_READFUNC_ABORT;
  const int64_t file_end = static_cast<int64_t>(file_offset_) + file_size_;
  if (sent_ < static_cast<int64_t>(file_offset_)) {
    const size_t part = std::min(wanted, file_offset_ - static_cast<size_t>(sent_));
    std::memcpy(buffer, frame_.data() + sent_, part);
    sent_ += static_cast<int64_t>(part);
    return part;
  }
  if (sent_ < file_end) return ReadFile(buffer, wanted);
  // The file's last byte has gone out: the form ends only if every byte
  // sent was of one version of the file.
  if (!checked_) {
    checked_ = true;
    if (!StillUnchanged()) return CURL_READFUNC_ABORT;
  }
  const size_t done = static_cast<size_t>(sent_ - file_size_);
  const size_t part = std::min(wanted, frame_.size() - std::min(done, frame_.size()));
  std::memcpy(buffer, frame_.data() + done, part);
  sent_ += static_cast<int64_t>(part);
  return part;
}

size_t FileBodyReader::ReadFile(char* buffer, size_t wanted) {
  const int64_t position = sent_ - static_cast<int64_t>(file_offset_);
  const size_t part =
      static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(wanted), file_size_ - position));
  ssize_t got = -1;
  do {
    got = pread(fd_, buffer, part, position);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return Fail(std::string("cannot read the file: ") + std::strerror(errno));
  if (got == 0) return Fail(kChanged);
  sent_ += got;
  return static_cast<size_t>(got);
}

// A rewrite in place keeps the size and may put the modification time back,
// but it moves the change time; a removal leaves the open file without a name.
bool FileBodyReader::StillUnchanged() {
  if (!failure_.empty()) return false;
  struct stat now = {};
  if (fstat(fd_, &now) != 0 || now.st_nlink == 0) {
    Fail(kRemoved);
    return false;
  }
  if (FileIdentity::Of(now) != FileIdentity::Of(opened_) || HoldsByteAt(file_size_)) {
    Fail(kChanged);
    return false;
  }
  return true;
}

size_t FileBodyReader::Fail(const std::string& reason) {
  failure_ = reason;
  return CURL_READFUNC_ABORT;
}

}  // namespace brixo
