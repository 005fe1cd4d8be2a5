#ifndef BRIXO_APP_CHAT_UPLOAD_FILE_H_
#define BRIXO_APP_CHAT_UPLOAD_FILE_H_

#include <QString>
#include <QUrl>
#include <optional>

// A file on disk on its way to the upload sheet, with the name proposed for it.
struct UploadFile {
  QUrl fileURL;
  QString fileName;

  // A dropped or pasted address of a local file, named by its full path;
  // nothing for other addresses. The disk is not asked.
  static std::optional<UploadFile> fromDroppedURL(const QUrl& url);
  // A file chosen in a dialog showing `folder`: named by its path relative to
  // that folder, as plain text.
  static UploadFile fromChosenPath(const QString& path, const QString& folder);

  QString path() const { return fileURL.toLocalFile(); }
  // Why the file cannot be uploaded, as the alert says it; nothing when it is
  // a regular file that can be read. Examines the file without opening it.
  std::optional<QString> refusal() const;
};

#endif  // BRIXO_APP_CHAT_UPLOAD_FILE_H_
