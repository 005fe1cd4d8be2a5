#ifndef BRIXO_APP_CHAT_UPLOAD_FILE_H_
#define BRIXO_APP_CHAT_UPLOAD_FILE_H_

#include <QString>
#include <QUrl>
#include <optional>

// A file on disk on its way to the upload sheet, with the name proposed for it.
struct UploadFile {
  QUrl fileURL;
  QString fileName;

  // A dropped or pasted address: an existing file that is no folder, named
  // by its full path; nothing otherwise.
  static std::optional<UploadFile> fromDroppedURL(const QUrl& url);
  // A file chosen in a dialog showing `folder`: named by its path relative to
  // that folder, as plain text.
  static UploadFile fromChosenPath(const QString& path, const QString& folder);
};

#endif  // BRIXO_APP_CHAT_UPLOAD_FILE_H_
