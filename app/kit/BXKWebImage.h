#ifndef BRIXO_APP_KIT_BXK_WEB_IMAGE_H_
#define BRIXO_APP_KIT_BXK_WEB_IMAGE_H_

#include <QByteArray>
#include <QImage>
#include <memory>

class QMovie;

// A loaded picture: its first frame, and the file's bytes when it moves.
struct BXKWebImage {
  QImage image;
  // Empty for a still picture.
  QByteArray animation;

  bool isAnimated() const { return !animation.isEmpty(); }
  // A movie that plays the animation from memory; null for a still picture.
  std::unique_ptr<QMovie> makeMovie() const;
  // The picture read from a file's bytes: null when they are no picture or
  // declare more than `maxPixels`, checked before anything is decoded.
  static BXKWebImage decode(QByteArray data, qint64 maxPixels);
};

#endif  // BRIXO_APP_KIT_BXK_WEB_IMAGE_H_
