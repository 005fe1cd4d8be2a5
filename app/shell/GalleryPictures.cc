/*
 * Paints simple pictures in memory and saves them as PNG files at the paths the shared image cache
 * gives for their addresses. An avatar is a coloured tile with one letter, painted once for each
 * listed side and handed to storePicture. The sky picture is only returned, so storing it is up to
 * the caller.
 */
#include "app/shell/GalleryPictures.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QUrl>
#include <optional>
#include <string>

#include "app/kit/BXKImageCache.h"
#include "cocoa/BXCUser.h"

namespace {

// The sides the avatar addresses come in.
constexpr int kAvatarSides[] = {40, 80, 160, 320};

QImage avatar(int side, const QColor& colour, const QString& initial) {
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(colour);
  QPainter painter(&image);
  QFont font = painter.font();
  font.setPixelSize(side / 2);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(image.rect(), Qt::AlignCenter, initial);
  return image;
}

}  // namespace

void GalleryPictures::storeAvatar(const BXCUser& user, const QColor& colour) {
  const QString initial = QString::fromStdString(user.displayName()).left(1).toUpper();
  for (const int side : kAvatarSides) {
    const std::optional<std::string> address = user.headerURLWithViewSize(
        BXCSize{static_cast<double>(side), static_cast<double>(side)}, 1);
    // The address depends on the size asked for, so each side gets its own file; a size without an
    // address is skipped.
    if (address) storePicture(QString::fromStdString(*address), avatar(side, colour, initial));
  }
}

void GalleryPictures::storePicture(const QString& address, const QImage& image) {
  const QString path =
      BXKImageCache::sharedImageCache().cachePathForKey(QUrl(address).toString(QUrl::FullyEncoded));
  // QImage::save creates no folders, so the folder must exist first.
  QDir().mkpath(QFileInfo(path).absolutePath());
  image.save(path, "PNG");
}

QImage GalleryPictures::sky(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, 0, height);
  gradient.setColorAt(0, QColor(0x2C3E66));
  gradient.setColorAt(0.6, QColor(0xE08A5B));
  gradient.setColorAt(1, QColor(0x3B4C5E));
  painter.fillRect(image.rect(), gradient);
  painter.setBrush(QColor(0xF6D36B));
  painter.setPen(Qt::NoPen);
  // At 320 by 240 the sun has radius 30 around (213, 150) and reaches down to 180; the ground,
  // painted afterwards from 176, hides its lower edge.
  const int sun = height / 8;
  painter.drawEllipse(QPoint(width * 2 / 3, height * 5 / 8), sun, sun);
  painter.fillRect(QRect(0, height * 11 / 15, width, height), QColor(0x24313F));
  return image;
}
