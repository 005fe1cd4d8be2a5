#ifndef BRIXO_APP_KIT_BXK_PICTURE_DECODER_H_
#define BRIXO_APP_KIT_BXK_PICTURE_DECODER_H_

#include <QImage>
#include <QSize>
#include <functional>
#include <mutex>

class QImageReader;

// Turns a picture's bytes into pixels at the size they are drawn: every
// still, first frame and frame of a moving picture goes through here, on a
// worker thread.
class BXKPictureDecoder {
 public:
  // Told of every decoded image, on the thread that decoded it.
  using Observer = std::function<void(const QImage& decoded)>;

  // No picture declaring more pixels is decoded, whatever size it is drawn.
  static constexpr qint64 kMaxPixels = 64 * 1000 * 1000;

  // The size a picture of `original` pixels is decoded at to be drawn in
  // `drawn` device pixels: fitted inside, aspect kept, never enlarged. An
  // invalid `drawn` keeps the original size.
  static QSize fittedSize(QSize original, QSize drawn);
  // The reader's next frame at `drawn`; null when there is none. Formats
  // that cannot scale while reading are scaled right after.
  static QImage readFrame(QImageReader& reader, QSize drawn);

  // Most formats decode a whole picture before scaling it down: large ones
  // take turns, so that only one at a time holds its full size. Hold the
  // returned lock while reading the reader's picture at `drawn`.
  static std::unique_lock<std::mutex> turnFor(QImageReader& reader, QSize drawn);

  // For tests: watches the decodes; an empty observer stops watching.
  static void setObserver(Observer observer);

 private:
  static QSize heldSize(QImageReader& reader, QSize drawn);
};

#endif  // BRIXO_APP_KIT_BXK_PICTURE_DECODER_H_
