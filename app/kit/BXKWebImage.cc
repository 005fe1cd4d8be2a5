#include "app/kit/BXKWebImage.h"

#include <QBuffer>
#include <QImageReader>
#include <QMovie>
#include <utility>

std::unique_ptr<QMovie> BXKWebImage::makeMovie() const {
  if (!isAnimated()) return nullptr;
  auto movie = std::make_unique<QMovie>();
  auto* const buffer = new QBuffer(movie.get());  // the movie owns it
  buffer->setData(animation);
  buffer->open(QIODevice::ReadOnly);
  movie->setDevice(buffer);
  movie->setCacheMode(QMovie::CacheNone);
  return movie;
}

BXKWebImage BXKWebImage::decode(QByteArray data, qint64 maxPixels) {
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // The header's size, read before any pixel: a few bytes may ask for
  // gigabytes.
  const QSize size = reader.size();
  if (size.isValid() && qint64(size.width()) * size.height() > maxPixels) {
    qWarning("not decoding a picture of %d x %d", size.width(), size.height());
    return {};
  }
  const bool animated = reader.supportsAnimation() && reader.imageCount() > 1;
  BXKWebImage picture;
  if (!reader.read(&picture.image)) return {};
  if (animated) {
    buffer.close();
    picture.animation = std::move(data);
  }
  return picture;
}
