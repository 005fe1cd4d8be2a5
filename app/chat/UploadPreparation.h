#ifndef BRIXO_APP_CHAT_UPLOAD_PREPARATION_H_
#define BRIXO_APP_CHAT_UPLOAD_PREPARATION_H_

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

#include "app/chat/UploadFile.h"

class QImage;

// The bytes and the proposed name the upload sheet is prepared with.
struct UploadPreparation {
  QByteArray data;
  QString fileName;

  // The file's whole contents under its proposed name; nothing (logged)
  // when it cannot be read.
  static std::optional<UploadPreparation> fromUploadFile(const UploadFile& file);
  // A pasted or captured image as PNG bytes, named after the capture text
  // and `now`; nothing (logged) when it cannot be encoded.
  static std::optional<UploadPreparation> fromImage(const QImage& image, const QDateTime& now);
};

#endif  // BRIXO_APP_CHAT_UPLOAD_PREPARATION_H_
