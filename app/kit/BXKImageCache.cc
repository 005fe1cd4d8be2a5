#include "app/kit/BXKImageCache.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMetaObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>
#include <mutex>
#include <utility>

#include "app/kit/AppLog.h"
#include "app/kit/BXKPictureDecoder.h"
#include "cocoa/Utils/BXCUtils.h"

namespace {

// The folder holds what the user looked at: only the user may enter it.
bool MakePrivateFolder(const QString& path) {
  const QFileInfo folder(path);
  if (!QDir().mkpath(folder.absolutePath())) return false;
  return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || errno == EEXIST;
}

void PostToMainQueue(std::function<void()> task) {
  QCoreApplication* const app = QCoreApplication::instance();
  if (app != nullptr) QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

}  // namespace

BXKImageCache& BXKImageCache::sharedImageCache() {
  static BXKImageCache cache;
  return cache;
}

BXKImageCache::BXKImageCache() : diskCachePath_(cachePath()) {
  ioQueue_.setMaxThreadCount(1);
  qCInfo(appLog, "Cache directory is %s", qPrintable(diskCachePath_));
}

BXKImageCache::~BXKImageCache() { ioQueue_.waitForDone(); }

void BXKImageCache::storeImage(const QImage& image, const QString& key) {
  if (image.isNull() || key.isEmpty()) return;
  ioQueue_.start([this, image, path = cachePathForKey(key)] { storeOnQueue(image, path); });
}

void BXKImageCache::storeOnQueue(const QImage& image, const QString& path) const {
  if (!MakePrivateFolder(diskCachePath_)) return;
  // A reader never sees half a file: the new one replaces the old at once.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG")) return;
  file.commit();
}

void BXKImageCache::storeAnimation(const QByteArray& data, const QString& key) {
  if (data.isEmpty() || key.isEmpty()) return;
  ioQueue_.start([this, data, path = animationPathForKey(key)] { storeBytesOnQueue(data, path); });
}

void BXKImageCache::storeBytesOnQueue(const QByteArray& data, const QString& path) const {
  if (!MakePrivateFolder(diskCachePath_)) return;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) return;
  file.commit();
}

void BXKImageCache::storeDownloadedData(const QByteArray& data, const QString& key) const {
  if (data.isEmpty() || key.isEmpty()) return;
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const bool png = reader.format() == "png";
  const bool moves = reader.supportsAnimation() && reader.imageCount() > 1;
  // The moving file first: a reader that finds the still finds it too.
  if (moves) storeBytesOnQueue(data, animationPathForKey(key));
  if (png) return storeBytesOnQueue(data, cachePathForKey(key));
  const std::unique_lock<std::mutex> turn = BXKPictureDecoder::turnFor(reader.size());
  QImage still;
  if (reader.read(&still)) storeOnQueue(still, cachePathForKey(key));
}

BXKWebImage BXKImageCache::queryPictureForKey(const QString& key, QSize drawn,
                                              qint64 maxPixels) const {
  QFile still(cachePathForKey(key));
  if (!still.open(QIODevice::ReadOnly)) return {};
  QFile animation(animationPathForKey(key));
  if (animation.open(QIODevice::ReadOnly)) {
    BXKWebImage moving = BXKWebImage::decode(animation.readAll(), maxPixels, drawn);
    if (!moving.image.isNull()) return moving;
  }
  BXKWebImage picture = BXKWebImage::decode(still.readAll(), maxPixels, drawn);
  // A cached file is a still whatever it holds; its moving bytes lie beside.
  picture.animation.clear();
  return picture;
}

QString BXKImageCache::animationPathForKey(const QString& key) const {
  return cachePathForKey(key) + QStringLiteral(".animation");
}

QImage BXKImageCache::queryImageForKey(const QString& key) const {
  return QImage(cachePathForKey(key), "PNG");
}

void BXKImageCache::queryImageForKey(const QString& key, QueryDone done) {
  ioQueue_.start([path = cachePathForKey(key), done = std::move(done)]() mutable {
    QImage image(path, "PNG");
    PostToMainQueue([image = std::move(image), done = std::move(done)] {
      if (done) done(image);
    });
  });
}

QString BXKImageCache::cachePathForKey(const QString& key) const {
  return diskCachePath_ + QLatin1Char('/') + cachedFileNameForKey(key);
}

QString BXKImageCache::cachedFileNameForKey(const QString& key) {
  return QString::fromStdString(BXCMD5(key.toUtf8().toStdString()));
}

QString BXKImageCache::cachePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
         QStringLiteral("/Brixo");
}
