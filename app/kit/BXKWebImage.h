#ifndef BRIXO_APP_KIT_BXK_WEB_IMAGE_H_
#define BRIXO_APP_KIT_BXK_WEB_IMAGE_H_

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <vector>

// A loaded picture: its first frame, and the file's bytes when it moves.
struct BXKWebImage {
  // Frames larger than this play as their first frame alone: each would
  // cost a worker most of a second and tens of MB.
  static constexpr qint64 kMaxMovingPixels = 4 * 1000 * 1000;

  QImage image;
  // Empty for a still picture.
  QByteArray animation;

  bool isAnimated() const { return !animation.isEmpty(); }
  // The picture read from a file's bytes, its first frame at the size it is
  // drawn (an invalid `drawn` keeps its own size): null when they are no
  // picture or declare more than `maxPixels`, checked before anything is
  // decoded.
  static BXKWebImage decode(QByteArray data, qint64 maxPixels, QSize drawn = QSize());
  // The same at each of `sizes`, from one decode at the largest of them: the
  // others are scaled down from it.
  static std::vector<BXKWebImage> decodeSizes(const QByteArray& data, qint64 maxPixels,
                                              const std::vector<QSize>& sizes);
};

#endif  // BRIXO_APP_KIT_BXK_WEB_IMAGE_H_
