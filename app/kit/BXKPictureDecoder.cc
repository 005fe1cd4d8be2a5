#include "app/kit/BXKPictureDecoder.h"

#include <QImageReader>
#include <algorithm>
#include <mutex>
#include <utility>

namespace {

std::mutex& observerMutex() {
  static std::mutex mutex;
  return mutex;
}

BXKPictureDecoder::Observer& observer() {
  static BXKPictureDecoder::Observer watching;
  return watching;
}

void tell(const QImage& decoded) {
  const std::lock_guard<std::mutex> lock(observerMutex());
  if (observer()) observer()(decoded);
}

}  // namespace

// The pixels a decode of the reader's picture at `drawn` holds at once. A
// JPEG scaled down is decoded at a half, a quarter or an eighth of its size
// (about as Qt's handler picks it), the rest at full size.
QSize BXKPictureDecoder::heldSize(QImageReader& reader, QSize drawn) {
  const QSize declared = reader.size();
  const QSize fitted = fittedSize(declared, drawn);
  if (reader.format() != "jpeg" || fitted == declared || fitted.isEmpty()) return declared;
  const int ratio =
      std::min(declared.width() / fitted.width(), declared.height() / fitted.height());
  const int shrink = ratio >= 8 ? 8 : ratio >= 4 ? 4 : ratio >= 2 ? 2 : 1;
  return declared / shrink;
}

QSize BXKPictureDecoder::fittedSize(QSize original, QSize drawn) {
  if (!original.isValid() || !drawn.isValid() || drawn.isEmpty()) return original;
  if (original.width() <= drawn.width() && original.height() <= drawn.height()) return original;
  return original.scaled(drawn, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage BXKPictureDecoder::readFrame(QImageReader& reader, QSize drawn) {
  const QSize declared = reader.size();
  const QSize fitted = fittedSize(declared, drawn);
  if (declared.isValid() && fitted != declared) reader.setScaledSize(fitted);
  QImage frame;
  if (!reader.read(&frame)) return {};
  // Some handlers ignore the scaled size, or declare no size at all.
  const QSize wanted = fittedSize(frame.size(), drawn);
  if (frame.size() != wanted) {
    frame = frame.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  tell(frame);
  return frame;
}

std::unique_lock<std::mutex> BXKPictureDecoder::turnFor(QImageReader& reader, QSize drawn) {
  // 16 MB and more in 32-bit colour.
  constexpr qint64 kLargePixels = 4 * 1000 * 1000;
  static std::mutex largeDecode;
  std::unique_lock<std::mutex> turn(largeDecode, std::defer_lock);
  const QSize held = heldSize(reader, drawn);
  if (held.isValid() && qint64(held.width()) * held.height() > kLargePixels) turn.lock();
  return turn;
}

void BXKPictureDecoder::setObserver(Observer watching) {
  const std::lock_guard<std::mutex> lock(observerMutex());
  observer() = std::move(watching);
}
