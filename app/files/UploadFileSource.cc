/*
 * Classifies a path and opens it for reading through a replaceable pair of functions kept in one
 * process-wide slot. The public calls look into that slot each time and go to the POSIX versions
 * when the function there is empty. Both functions are replaced together, so a source that
 * supplies just one leaves the other job to the disk. The slot has no lock: setSource must not
 * overlap a call that reads it.
 */
#include "app/files/UploadFileSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <utility>

namespace {

struct Installed {
  UploadFileSource::Examine examine;
  UploadFileSource::Open open;
};

Installed& installed() {
  static Installed source;
  return source;
}

// The macros test the file type bits alone, so modes 0100644 and 0100000 are both Regular.
UploadFileSource::Kind kindOf(mode_t mode) {
  using Kind = UploadFileSource::Kind;
  if (S_ISREG(mode)) return Kind::Regular;
  if (S_ISDIR(mode)) return Kind::Directory;
  if (S_ISFIFO(mode)) return Kind::Fifo;
  if (S_ISSOCK(mode)) return Kind::Socket;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return Kind::Device;
  return Kind::Other;
}

}  // namespace

UploadFileSource::Kind UploadFileSource::examine(const QString& path) {
  if (installed().examine) return installed().examine(path);
  return examineOnDisk(path);
}

std::unique_ptr<QIODevice> UploadFileSource::open(const QString& path) {
  if (installed().open) return installed().open(path);
  return openOnDisk(path);
}

void UploadFileSource::setSource(Examine examine, Open open) {
  installed() = Installed{std::move(examine), std::move(open)};
}

// stat follows links, as opening would; access asks without opening.
UploadFileSource::Kind UploadFileSource::examineOnDisk(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat info = {};
  // A link whose target is gone fails here too and counts as Missing.
  if (stat(name.constData(), &info) != 0) return Kind::Missing;
  const Kind kind = kindOf(info.st_mode);
  // Asked of regular files only: a directory without read permission stays Directory.
  if (kind == Kind::Regular && access(name.constData(), R_OK) != 0) return Kind::Unreadable;
  return kind;
}

// Without waiting, and regular files only: a FIFO put in the file's place
// since it was examined must not hold a worker.
std::unique_ptr<QIODevice> UploadFileSource::openOnDisk(const QString& path) {
  // O_NONBLOCK makes opening a FIFO that has no writer return at once; the fstat below then turns
  // it away.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat info = {};
  auto file = std::make_unique<QFile>();
  // fstat asks about the open descriptor, not the path, so a later swap of the file cannot change
  // the answer. AutoCloseHandle makes the returned device close the descriptor.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      !file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return nullptr;
  }
  return file;
}
