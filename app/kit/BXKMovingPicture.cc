#include "app/kit/BXKMovingPicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QPointer>
#include <algorithm>
#include <optional>
#include <utility>

#include "app/kit/BXKPictureDecoder.h"
#include "app/kit/BackgroundWork.h"

namespace {

// Browsers' floor: a delay of 0 or 10 ms would spin a worker.
constexpr int kMinFrameDelayMs = 20;
constexpr int kDefaultFrameDelayMs = 100;

}  // namespace

// The reader of the frames, used by one worker at a time.
struct BXKMovingPicture::Source {
  QByteArray data;
  QSize drawn;
  QBuffer buffer;
  std::unique_ptr<QImageReader> reader;
  // Passes still to play after the current one, from the picture's loop
  // count once the first pass has ended; negative: for ever.
  std::optional<int> repeats;

  // The next frame and its delay; a null frame once the last pass is over.
  std::pair<QImage, int> next() {
    if (!reader) rewind();
    QImage frame = BXKPictureDecoder::readFrame(*reader, drawn);
    if (frame.isNull() && playsAgain()) {
      rewind();
      frame = BXKPictureDecoder::readFrame(*reader, drawn);
    }
    if (frame.isNull()) return {};
    const int delay = reader->nextImageDelay();
    return {frame, delay > 0 ? std::max(delay, kMinFrameDelayMs) : kDefaultFrameDelayMs};
  }

  // At the end of a pass: whether the loop count asks for another (a GIF
  // without one plays once).
  bool playsAgain() {
    if (!repeats) repeats = reader->loopCount();
    if (*repeats == 0) return false;
    if (*repeats > 0) --*repeats;
    return true;
  }

  void rewind() {
    reader.reset();
    buffer.close();
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    reader = std::make_unique<QImageReader>(&buffer);
  }
};

BXKMovingPicture::BXKMovingPicture(QByteArray data, QSize drawn, QObject* parent)
    : QObject(parent), source_(std::make_shared<Source>()) {
  source_->data = std::move(data);
  source_->drawn = drawn;
  nextFrame_.setSingleShot(true);
  connect(&nextFrame_, &QTimer::timeout, this, &BXKMovingPicture::decodeNext);
}

BXKMovingPicture::~BXKMovingPicture() = default;

void BXKMovingPicture::setPaused(bool paused) {
  if (finished_ || running_ == !paused) return;
  running_ = !paused;
  if (!running_) {
    due_ = due_ || nextFrame_.isActive();
    nextFrame_.stop();
    return;
  }
  if (!decoding_ && (due_ || !nextFrame_.isActive())) {
    due_ = false;
    decodeNext();
  }
}

void BXKMovingPicture::decodeNext() {
  if (!running_ || decoding_) return;
  decoding_ = true;
  const QPointer<BXKMovingPicture> self(this);
  bxk::runInBackground<std::pair<QImage, int>>([source = source_] { return source->next(); },
                                               [self](std::pair<QImage, int> frame) {
                                                 if (self) self->arrived(frame.first, frame.second);
                                               },
                                               bxk::decodePool());
}

void BXKMovingPicture::arrived(const QImage& frame, int delay) {
  decoding_ = false;
  if (frame.isNull()) {
    // Played out: the last frame stays.
    finished_ = true;
    running_ = false;
    return;
  }
  emit frameChanged(frame);
  nextFrame_.start(delay);
  if (!running_) {
    nextFrame_.stop();
    due_ = true;
  }
}
