#ifndef BRIXO_CORE_NETWORK_FILE_BODY_READER_H_
#define BRIXO_CORE_NETWORK_FILE_BODY_READER_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brixo {

// Feeds libcurl a body whose middle is a file read from disk as it goes out:
// the first `file_offset` bytes of `frame`, the file, then the rest of
// `frame`. Lives on the worker for the length of one transfer.
class FileBodyReader {
 public:
  static constexpr char kChanged[] = "the file changed while it was sent";
  static constexpr char kRemoved[] = "the file was removed while it was sent";

  FileBodyReader(const std::vector<uint8_t>& frame, size_t file_offset, std::string path);
  FileBodyReader(const FileBodyReader&) = delete;
  FileBodyReader& operator=(const FileBodyReader&) = delete;
  ~FileBodyReader();

  // Opens the file without waiting on it; false, with the reason in
  // `failure()`, unless it is a regular file that can be read.
  bool Open();
  // The whole body's size once open.
  int64_t Size() const;
  // A CURLOPT_READFUNCTION whose target is a FileBodyReader. It aborts the
  // transfer when the file ends early, grows, or is removed.
  static size_t Read(char* buffer, size_t size, size_t count, void* reader);
  // Why the body could not be read; empty while nothing went wrong.
  const std::string& failure() const { return failure_; }

 private:
  size_t ReadSome(char* buffer, size_t wanted);
  size_t ReadFile(char* buffer, size_t wanted);
  // Whether the file on disk is still the one opened, at the size opened.
  bool StillTheSame();
  size_t Fail(const std::string& reason);

  const std::vector<uint8_t>& frame_;
  const size_t file_offset_;
  const std::string path_;
  int fd_ = -1;
  int64_t file_size_ = 0;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  // Bytes of the whole body handed out so far.
  int64_t sent_ = 0;
  bool checked_ = false;
  std::string failure_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_NETWORK_FILE_BODY_READER_H_
