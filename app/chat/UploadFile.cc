/*
 * Builds upload candidates from dropped URLs or dialog paths, and words the refusal of those that
 * cannot be uploaded.
 */
#include "app/chat/UploadFile.h"

#include <QDir>

#include "app/files/UploadFileSource.h"

namespace {

// Null stands for a regular file, and refusal() relies on that to mean "no objection".
const char* reasonKey(UploadFileSource::Kind kind) {
  switch (kind) {
    case UploadFileSource::Kind::Regular:
      return nullptr;
    case UploadFileSource::Kind::Missing:
      return "S_UPLOAD_REASON_MISSING";
    case UploadFileSource::Kind::Directory:
      return "S_UPLOAD_REASON_DIRECTORY";
    case UploadFileSource::Kind::Fifo:
      return "S_UPLOAD_REASON_FIFO";
    case UploadFileSource::Kind::Socket:
      return "S_UPLOAD_REASON_SOCKET";
    case UploadFileSource::Kind::Device:
      return "S_UPLOAD_REASON_DEVICE";
    case UploadFileSource::Kind::Unreadable:
      return "S_UPLOAD_REASON_UNREADABLE";
    case UploadFileSource::Kind::Other:
      break;
  }
  return "S_UPLOAD_REASON_OTHER";
}

}  // namespace

std::optional<UploadFile> UploadFile::fromDroppedURL(const QUrl& url) {
  if (!url.isLocalFile()) return std::nullopt;
  return UploadFile{url, url.toLocalFile()};
}

UploadFile UploadFile::fromChosenPath(const QString& path, const QString& folder) {
  // With folder "/tmp/in", the file "/tmp/in/a/b.txt" is named "a/b.txt".
  return UploadFile{QUrl::fromLocalFile(path), QDir(folder).relativeFilePath(path)};
}

std::optional<QString> UploadFile::refusal() const {
  const char* const reason = reasonKey(UploadFileSource::examine(path()));
  if (reason == nullptr) return std::nullopt;
  // Both values go into one arg() call, so a "%1" or "%2" inside the path is not taken for a
  // placeholder.
  return qtTrId("S_UPLOAD_REFUSED_ALERT").arg(path(), qtTrId(reason));
}
