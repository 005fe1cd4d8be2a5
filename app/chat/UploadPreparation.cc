/*
 * Gathers what an upload needs, either from a file on disk, which leaves the bytes empty, or from
 * an image, which leaves the path and the file offer empty.
 */
#include "app/chat/UploadPreparation.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include "app/kit/Additions/DateAddition.h"

UploadPreparation UploadPreparation::fromUploadFile(const UploadFile& file) {
  return UploadPreparation{QByteArray(), file.fileName, file.path(),
                           BXCFileOffer::examine(QFile::encodeName(file.path()).toStdString())};
}

// PNG, so that the stored file is what its ".png" name says.
std::optional<UploadPreparation> UploadPreparation::fromImage(const QImage& image,
                                                              const QDateTime& now) {
  QByteArray data;
  QBuffer buffer(&data);
  // The tests run left to right, so a null image stops before the buffer is opened, and nothing is
  // encoded unless the buffer opened.
  if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
    qWarning("cannot encode the image for the upload");
    return std::nullopt;
  }
  const QString name = qtTrId("S_CHAT_SCREEN_CAPTURE_IMAGE_NAME") + QLatin1Char('-') +
                       bxk::longDateFormatter().stringFromDate(now) + QStringLiteral(".png");
  return UploadPreparation{std::move(data), name, QString(), std::nullopt};
}
