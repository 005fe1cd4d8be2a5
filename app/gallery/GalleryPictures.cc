/*
 * Draws pictures in memory and writes them to the files the kit's image cache assigns to their
 * addresses. Avatars and still pictures are saved as PNG, while an animation arrives as finished
 * GIF bytes and is written unchanged. The GIF encoder takes one palette from the first frame, maps
 * each frame onto it, packs the pixels into fixed-width codes and cuts these into length-prefixed
 * blocks.
 */
#include "app/gallery/GalleryPictures.h"

#include <QDir>
#include <QFile>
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

void appendLittle16(QByteArray& bytes, int value) {
  // Low byte first, as GIF stores its numbers: 320 is 0x0140 and goes out as 0x40, 0x01.
  bytes += static_cast<char>(value & 0xFF);
  bytes += static_cast<char>((value >> 8) & 0xFF);
}

// The pixels as LZW codes of 9 bits that never grow the code table: a clear
// code before each pixel keeps every code a plain colour index.
QByteArray pixelCodes(const QImage& indexed) {
  // Colour indices take 0 to 255, so the clear code is 256, the end code 257, and 9 bits hold them
  // all.
  constexpr int kClear = 256;
  constexpr int kEnd = 257;
  constexpr int kBits = 9;
  QByteArray packed;
  quint32 pending = 0;
  int pendingBits = 0;
  const auto put = [&](int code) {
    // New codes go in above the bits still waiting, and whole bytes leave from the bottom. Code
    // 256 emits 0x00 and leaves a single 1 bit; index 5 then makes 1 | 5 << 1 = 11, emits 0x0B and
    // leaves two bits. At most 7 bits wait between calls.
    pending |= static_cast<quint32>(code) << pendingBits;
    pendingBits += kBits;
    while (pendingBits >= 8) {
      packed += static_cast<char>(pending & 0xFF);
      pending >>= 8;
      pendingBits -= 8;
    }
  };
  for (int y = 0; y < indexed.height(); ++y) {
    const uchar* const row = indexed.constScanLine(y);
    for (int x = 0; x < indexed.width(); ++x) {
      put(kClear);
      put(row[x]);
    }
  }
  put(kEnd);
  if (pendingBits > 0) packed += static_cast<char>(pending & 0xFF);
  return packed;
}

// Data in blocks of at most 255 bytes, each after its length, then an empty one.
void appendSubBlocks(QByteArray& gif, const QByteArray& data) {
  // 600 bytes become blocks of 255, 255 and 90; empty data yields just the closing zero.
  for (qsizetype at = 0; at < data.size(); at += 255) {
    const QByteArray block = data.mid(at, 255);
    gif += static_cast<char>(block.size());
    gif += block;
  }
  gif += '\0';
}

}  // namespace

void GalleryPictures::storeAvatar(const BXCUser& user, const QColor& colour) {
  const QString initial = QString::fromStdString(user.displayName()).left(1).toUpper();
  for (const int side : kAvatarSides) {
    const std::optional<std::string> address = user.headerURLWithViewSize(
        BXCSize{static_cast<double>(side), static_cast<double>(side)}, 1);
    if (address) storePicture(QString::fromStdString(*address), avatar(side, colour, initial));
  }
}

void GalleryPictures::storePicture(const QString& address, const QImage& image) {
  // The key is the percent-encoded address, so a space becomes %20; storeAnimation must build its
  // key the same way. The folder is made first because saving does not create it.
  const QString path =
      BXKImageCache::sharedImageCache().cachePathForKey(QUrl(address).toString(QUrl::FullyEncoded));
  QDir().mkpath(QFileInfo(path).absolutePath());
  image.save(path, "PNG");
}

void GalleryPictures::storeAnimation(const QString& address, const QByteArray& gif) {
  const QString path =
      BXKImageCache::sharedImageCache().cachePathForKey(QUrl(address).toString(QUrl::FullyEncoded));
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(gif);
}

QByteArray GalleryPictures::animatedGif(const std::vector<QImage>& frames, int delayCentiseconds) {
  if (frames.empty()) return {};
  const QImage first = frames.front().convertToFormat(QImage::Format_Indexed8);
  QList<QRgb> palette = first.colorTable();
  // The header announces 256 colours, so a shorter table is padded with black to keep the bytes
  // after it in place.
  palette.resize(256, qRgb(0, 0, 0));
  QByteArray gif("GIF89a");
  appendLittle16(gif, first.width());
  appendLittle16(gif, first.height());
  // The explicit length keeps the zero bytes, which would otherwise end the literal early; the
  // other binary pieces below need theirs too.
  gif += QByteArray("\xF7\x00\x00", 3);  // a global table of 256 colours
  for (const QRgb colour : palette) {
    gif += static_cast<char>(qRed(colour));
    gif += static_cast<char>(qGreen(colour));
    gif += static_cast<char>(qBlue(colour));
  }
  gif += QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // loop for ever
  for (const QImage& frame : frames) {
    // A colour the first frame lacked is replaced by a near one from its palette.
    const QImage indexed = frame.convertToFormat(QImage::Format_Indexed8, palette);
    gif += QByteArray("\x21\xF9\x04\x00", 4);
    appendLittle16(gif, delayCentiseconds);
    gif += QByteArray("\x00\x00\x2C\x00\x00\x00\x00", 7);
    appendLittle16(gif, indexed.width());
    appendLittle16(gif, indexed.height());
    gif += '\0';
    // The code size of 8 bits must agree with the clear code of 256 in pixelCodes.
    gif += '\x08';
    appendSubBlocks(gif, pixelCodes(indexed));
  }
  gif += ';';
  return gif;
}

std::vector<QImage> GalleryPictures::sunFrames(int width, int height, int count) {
  std::vector<QImage> frames;
  for (int i = 0; i < count; ++i) {
    QImage frame(width, height, QImage::Format_RGB32);
    frame.fill(QColor(0x2C3E66));
    QPainter painter(&frame);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xF6D36B));
    const int sun = height / 5;
    // Dividing by count + 1 keeps the sun's centre off both edges: width 120 and 5 frames give 20,
    // 40, 60, 80 and 100.
    painter.drawEllipse(QPoint(width * (i + 1) / (count + 1), height / 2), sun, sun);
    painter.fillRect(QRect(0, height * 3 / 4, width, height), QColor(0x24313F));
    frames.push_back(frame);
  }
  return frames;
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
  const int sun = height / 8;
  painter.drawEllipse(QPoint(width * 2 / 3, height * 5 / 8), sun, sun);
  // Painted last so that the ground hides the sun's lower rim: at height 120 the sun reaches down
  // to 90 and the ground starts at 88.
  painter.fillRect(QRect(0, height * 11 / 15, width, height), QColor(0x24313F));
  return image;
}
