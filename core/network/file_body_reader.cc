#include "core/network/file_body_reader.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace brixo {

FileBodyReader::FileBodyReader(const std::vector<uint8_t>& frame, size_t file_offset,
                               std::string path)
    : frame_(frame), file_offset_(std::min(file_offset, frame.size())), path_(std::move(path)) {}

FileBodyReader::~FileBodyReader() {
  if (fd_ >= 0) close(fd_);
}

// Non-blocking, so that a FIFO put in the file's place cannot hold the worker.
bool FileBodyReader::Open() {
  fd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) {
    failure_ = std::string("cannot open the file: ") + std::strerror(errno);
    return false;
  }
  struct stat info = {};
  if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    failure_ = "not a regular file";
    return false;
  }
  file_size_ = info.st_size;
  device_ = info.st_dev;
  inode_ = info.st_ino;
  return true;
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
  // The file's last byte has gone out: it must still be what was opened.
  if (!checked_) {
    checked_ = true;
    if (!StillTheSame()) return CURL_READFUNC_ABORT;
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

bool FileBodyReader::StillTheSame() {
  struct stat opened = {};
  if (fstat(fd_, &opened) != 0 || opened.st_size != file_size_) {
    Fail(kChanged);
    return false;
  }
  struct stat named = {};
  if (stat(path_.c_str(), &named) != 0 || named.st_dev != device_ || named.st_ino != inode_) {
    Fail(kRemoved);
    return false;
  }
  return true;
}

size_t FileBodyReader::Fail(const std::string& reason) {
  failure_ = reason;
  return CURL_READFUNC_ABORT;
}

}  // namespace brixo
