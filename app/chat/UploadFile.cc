#include "app/chat/UploadFile.h"

#include <QDir>
#include <QFileInfo>

std::optional<UploadFile> UploadFile::fromDroppedURL(const QUrl& url) {
  if (!url.isLocalFile()) return std::nullopt;
  const QString path = url.toLocalFile();
  const QFileInfo info(path);
  if (!info.exists() || info.isDir()) return std::nullopt;
  return UploadFile{url, path};
}

UploadFile UploadFile::fromChosenPath(const QString& path, const QString& folder) {
  return UploadFile{QUrl::fromLocalFile(path), QDir(folder).relativeFilePath(path)};
}
