#ifndef BRIXO_APP_CHAT_UPLOAD_PREPARATION_H_
#define BRIXO_APP_CHAT_UPLOAD_PREPARATION_H_

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

#include "app/chat/UploadFile.h"
#include "cocoa/BXCFileOffer.h"

class QImage;

// What the upload sheet is prepared with: bytes made in memory, or the path
// of a file on disk, which is read only as it is sent, with what it was when
// offered; and the proposed name.
struct UploadPreparation {
  QByteArray data;
  QString fileName;
  QString filePath;
  std::optional<BXCFileOffer> fileOffer;

  // The file under its proposed name, as the file system says it is now;
  // nothing of it is read.
  static UploadPreparation fromUploadFile(const UploadFile& file);
  // A pasted or captured image as PNG bytes, named after the capture text
  // and `now`; nothing (logged) when it cannot be encoded.
  static std::optional<UploadPreparation> fromImage(const QImage& image, const QDateTime& now);
};

#endif  // BRIXO_APP_CHAT_UPLOAD_PREPARATION_H_
