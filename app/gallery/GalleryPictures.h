#ifndef BRIXO_APP_GALLERY_GALLERY_PICTURES_H_
#define BRIXO_APP_GALLERY_GALLERY_PICTURES_H_

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <vector>

class BXCUser;

// Pictures the gallery shows where the app would download them: written to
// the kit's picture cache under the addresses the views ask for, so pages
// show them with nothing on the network.
class GalleryPictures {
 public:
  // An avatar of `colour` with the user's initial, in every size the views
  // ask for; nothing for a user without an avatar name.
  static void storeAvatar(const BXCUser& user, const QColor& colour);
  static void storePicture(const QString& address, const QImage& image);
  // A moving picture under `address`, kept as the app keeps a download.
  static void storeAnimation(const QString& address, const QByteArray& gif);
  // A looping GIF of the frames (of one size, 256 colours at most), each
  // shown for `delayCentiseconds`.
  static QByteArray animatedGif(const std::vector<QImage>& frames, int delayCentiseconds);
  // A sun crossing a small sky, in `count` frames.
  static std::vector<QImage> sunFrames(int width, int height, int count);
  // A soft evening sky of `width` x `height`.
  static QImage sky(int width, int height);
};

#endif  // BRIXO_APP_GALLERY_GALLERY_PICTURES_H_
