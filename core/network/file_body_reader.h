#ifndef BRIXO_CORE_NETWORK_FILE_BODY_READER_H_
#define BRIXO_CORE_NETWORK_FILE_BODY_READER_H_

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/network/file_identity.h"

namespace brixo {

// Feeds libcurl a body whose middle is a file read from disk as it goes out:
// the first `file_offset` bytes of `frame`, the file, then the rest of
// `frame`. The file is opened once, and that descriptor alone is read. Lives
// on the worker for the length of one transfer.
class FileBodyReader {
 public:
  static constexpr char kChanged[] = "the file changed while it was sent";
  static constexpr char kRemoved[] = "the file was removed while it was sent";
  static constexpr char kNotOffered[] = "the file is no longer the one offered";
  static constexpr char kSizeUnknown[] = "the file's size reads 0 but it holds data";

  // `offered`, when given, is what the file was when the user offered it.
  FileBodyReader(const std::vector<uint8_t>& frame, size_t file_offset, std::string path,
                 std::optional<FileIdentity> offered = std::nullopt);
  FileBodyReader(const FileBodyReader&) = delete;
  FileBodyReader& operator=(const FileBodyReader&) = delete;
  ~FileBodyReader();

  // Opens the file without waiting on it and without following a link in
  // its last component; false, with the reason in `failure()`, unless it is
  // a regular file that can be read and is still the one offered.
  bool Open();
  // The whole body's size once open.
  int64_t Size() const;
  // A CURLOPT_READFUNCTION whose target is a FileBodyReader. It aborts the
  // transfer, before the form's end goes out, when the file ended early,
  // grew, changed or was removed.
  static size_t Read(char* buffer, size_t size, size_t count, void* reader);
  // Why the body could not be read; empty while nothing went wrong.
  const std::string& failure() const { return failure_; }

 private:
  // Once the file's last byte is out: false, with the reason, when the file
  // has changed or gone since it was opened.
  bool StillUnchanged();
  bool Refuse(const std::string& reason);
  bool HoldsByteAt(int64_t position) const;
  size_t ReadSome(char* buffer, size_t wanted);
  size_t ReadFile(char* buffer, size_t wanted);
  size_t Fail(const std::string& reason);

  const std::vector<uint8_t>& frame_;
  const size_t file_offset_;
  const std::string path_;
  const std::optional<FileIdentity> offered_;
  int fd_ = -1;
  // The file as it was opened.
  struct stat opened_ = {};
  int64_t file_size_ = 0;
  // Bytes of the whole body handed out so far.
  int64_t sent_ = 0;
  bool checked_ = false;
  std::string failure_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_NETWORK_FILE_BODY_READER_H_
