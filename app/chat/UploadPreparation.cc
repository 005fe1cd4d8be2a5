#include "app/chat/UploadPreparation.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include "app/kit/Additions/DateAddition.h"

std::optional<UploadPreparation> UploadPreparation::fromUploadFile(const UploadFile& file) {
  QFile source(file.fileURL.toLocalFile());
  if (!source.open(QIODevice::ReadOnly)) {
    qWarning("cannot read %s for the upload: %s", qPrintable(source.fileName()),
             qPrintable(source.errorString()));
    return std::nullopt;
  }
  QByteArray data = source.readAll();
  if (source.error() != QFileDevice::NoError) {
    qWarning("cannot read %s for the upload: %s", qPrintable(source.fileName()),
             qPrintable(source.errorString()));
    return std::nullopt;
  }
  return UploadPreparation{std::move(data), file.fileName};
}

// PNG, so that the stored file is what its ".png" name says.
std::optional<UploadPreparation> UploadPreparation::fromImage(const QImage& image,
                                                              const QDateTime& now) {
  QByteArray data;
  QBuffer buffer(&data);
  if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
    qWarning("cannot encode the image for the upload");
    return std::nullopt;
  }
  const QString name = qtTrId("S_CHAT_SCREEN_CAPTURE_IMAGE_NAME") + QLatin1Char('-') +
                       bxk::longDateFormatter().stringFromDate(now) + QStringLiteral(".png");
  return UploadPreparation{std::move(data), name};
}
