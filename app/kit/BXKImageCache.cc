/*
 * Keeps pictures as files named by the MD5 of their key. storeImage and the query with a callback
 * run on a one-thread pool, in the order they were called; storeDownloadedData and the queries
 * that return a value work on the calling thread, in no order with that pool. Both kinds of write
 * go through QSaveFile, which is what lets the two sides meet on one file.
 */
#include "app/kit/BXKImageCache.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>
#include <utility>

#include "app/kit/AppLog.h"
#include "app/kit/BXKPictureDecoder.h"
#include "cocoa/Utils/BXCUtils.h"

namespace {

// The folder holds what the user looked at: only the user may enter it.
bool MakePrivateFolder(const QString& path) {
  // mkpath makes the parents with the usual permissions; only the last folder is created with
  // 0700. One that is already there counts as success and keeps the permissions it has.
  const QFileInfo folder(path);
  if (!QDir().mkpath(folder.absolutePath())) return false;
  return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || errno == EEXIST;
}

// A picture the user looked at is for the user alone, like its folder.
bool OpenPrivate(QSaveFile& file) {
  // The permissions are set before the first byte is written.
  return file.open(QIODevice::WriteOnly) &&
         file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void PostToMainQueue(std::function<void()> task) {
  QCoreApplication* const app = QCoreApplication::instance();
  // Queued, so the task runs from the event loop of the application's thread; with no application
  // left it is dropped.
  if (app != nullptr) QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

QImage ReadFullSize(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return BXKWebImage::decode(file.readAll(), BXKPictureDecoder::kMaxPixels).image;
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

// diskCachePath_ is declared after ioQueue_ and so destroyed before it: without this wait a
// storeImage task still running would read a path that is gone.
BXKImageCache::~BXKImageCache() { ioQueue_.waitForDone(); }

void BXKImageCache::storeImage(const QImage& image, const QString& key) {
  if (image.isNull() || key.isEmpty()) return;
  ioQueue_.start([this, image, path = cachePathForKey(key)] { storeOnQueue(image, path); });
}

void BXKImageCache::storeOnQueue(const QImage& image, const QString& path) const {
  if (!MakePrivateFolder(diskCachePath_)) return;
  // A reader never sees half a file: the new one replaces the old at once.
  QSaveFile file(path);
  // Returning before commit() discards the temporary file and leaves the picture stored earlier in
  // place.
  if (!OpenPrivate(file) || !image.save(&file, "PNG")) return;
  file.commit();
}

void BXKImageCache::storeBytes(const QByteArray& data, const QString& path) const {
  if (!MakePrivateFolder(diskCachePath_)) return;
  QSaveFile file(path);
  if (!OpenPrivate(file) || file.write(data) != data.size()) return;
  file.commit();
}

// Decoding happens when a picture is shown, at the size it is drawn: a file
// re-encoded here would cost a full-size decode now and a slower, larger
// file at every later read.
void BXKImageCache::storeDownloadedData(const QByteArray& data, const QString& key) const {
  if (data.isEmpty() || key.isEmpty()) return;
  storeBytes(data, cachePathForKey(key));
  // The file holds a moving picture's bytes itself now.
  QFile::remove(animationPathForKey(key));
}

BXKWebImage BXKImageCache::queryPictureForKey(const QString& key, QSize drawn,
                                              qint64 maxPixels) const {
  return queryPicturesForKey(key, {drawn}, maxPixels).front();
}

std::vector<BXKWebImage> BXKImageCache::queryPicturesForKey(const QString& key,
                                                            const std::vector<QSize>& sizes,
                                                            qint64 maxPixels) const {
  QFile file(cachePathForKey(key));
  // Without the main file the animation is not looked at. The answer still has one null picture
  // for each size, so callers can match results to sizes.
  if (!file.open(QIODevice::ReadOnly)) return std::vector<BXKWebImage>(sizes.size());
  QFile animation(animationPathForKey(key));
  if (animation.open(QIODevice::ReadOnly)) {
    std::vector<BXKWebImage> moving =
        BXKWebImage::decodeSizes(animation.readAll(), maxPixels, sizes);
    // An animation file that yields no first picture is passed over for the main file.
    if (!moving.empty() && !moving.front().image.isNull()) return moving;
  }
  return BXKWebImage::decodeSizes(file.readAll(), maxPixels, sizes);
}

QString BXKImageCache::animationPathForKey(const QString& key) const {
  return cachePathForKey(key) + QStringLiteral(".animation");
}

QImage BXKImageCache::queryImageForKey(const QString& key) const {
  return ReadFullSize(cachePathForKey(key));
}

void BXKImageCache::queryImageForKey(const QString& key, QueryDone done) {
  // Captures the path and not `this`, so the task needs nothing of the cache while it runs.
  ioQueue_.start([path = cachePathForKey(key), done = std::move(done)]() mutable {
    QImage image = ReadFullSize(path);
    PostToMainQueue([image = std::move(image), done = std::move(done)] {
      // A missing or unreadable file still calls `done`, with a null image.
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
