#include "app/kit/BXKWebImage.h"

#include <QBuffer>
#include <QImageReader>
#include <mutex>
#include <utility>

#include "app/kit/BXKPictureDecoder.h"

BXKWebImage BXKWebImage::decode(QByteArray data, qint64 maxPixels, QSize drawn) {
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // The header's size, read before any pixel: a few bytes may ask for
  // gigabytes.
  const QSize size = reader.size();
  const qint64 pixels = size.isValid() ? qint64(size.width()) * size.height() : 0;
  if (pixels > maxPixels) {
    qWarning("not decoding a picture of %d x %d", size.width(), size.height());
    return {};
  }
  const bool animated =
      reader.supportsAnimation() && reader.imageCount() > 1 && pixels <= kMaxMovingPixels;
  const std::unique_lock<std::mutex> turn = BXKPictureDecoder::turnFor(reader, drawn);
  BXKWebImage picture;
  picture.image = BXKPictureDecoder::readFrame(reader, drawn);
  if (picture.image.isNull()) return {};
  if (animated) {
    buffer.close();
    picture.animation = std::move(data);
  }
  return picture;
}
