#include "app/kit/BXKWebImage.h"

#include <QBuffer>
#include <QImageReader>
#include <mutex>
#include <utility>

#include "app/kit/BXKPictureDecoder.h"

namespace {

// The box that holds every size asked for; invalid when one of them asks
// for the whole picture.
QSize Largest(const std::vector<QSize>& sizes) {
  QSize largest(0, 0);
  for (const QSize& size : sizes) {
    if (!size.isValid() || size.isEmpty()) return {};
    largest = largest.expandedTo(size);
  }
  return largest;
}

QSize DeclaredSize(QByteArray data) {
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  return QImageReader(&buffer).size();
}

}  // namespace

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

std::vector<BXKWebImage> BXKWebImage::decodeSizes(const QByteArray& data, qint64 maxPixels,
                                                  const std::vector<QSize>& sizes) {
  std::vector<BXKWebImage> pictures(sizes.size());
  if (sizes.empty()) return pictures;
  const BXKWebImage largest = decode(data, maxPixels, Largest(sizes));
  if (largest.image.isNull()) return pictures;
  // Fitted to the original, as a decode at that size would be.
  const QSize declared = DeclaredSize(data);
  const QSize original = declared.isValid() ? declared : largest.image.size();
  for (size_t i = 0; i < sizes.size(); ++i) {
    pictures[i] = largest;
    const QSize wanted = BXKPictureDecoder::fittedSize(original, sizes[i]);
    if (wanted.isValid() && wanted != largest.image.size()) {
      pictures[i].image =
          largest.image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
  }
  return pictures;
}
