#ifndef BRIXO_APP_KIT_BXK_IMAGE_CACHE_H_
#define BRIXO_APP_KIT_BXK_IMAGE_CACHE_H_

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <vector>

#include "app/kit/BXKWebImage.h"

// Pictures kept on disk for good, one file per key (an image's address) in
// the user's cache folder, holding the bytes as they were downloaded; nothing
// is held in memory. Caches of earlier versions hold a PNG still, with the
// bytes of a moving picture beside it, and read as well.
class BXKImageCache {
 public:
  using QueryDone = std::function<void(const QImage& image)>;

  static BXKImageCache& sharedImageCache();

  BXKImageCache();
  ~BXKImageCache();
  BXKImageCache(const BXKImageCache&) = delete;
  BXKImageCache& operator=(const BXKImageCache&) = delete;

  // storeImage:forKey: as PNG, queued behind earlier writes and reads; a null
  // image or an empty key is not stored.
  void storeImage(const QImage& image, const QString& key);
  // A downloaded picture's bytes as they came, whatever the format, written
  // on the caller's thread (a worker).
  void storeDownloadedData(const QByteArray& data, const QString& key) const;
  // The picture of the key with its animation, decoded on the caller's
  // thread (a worker) at the size drawn; null when not cached, unreadable
  // or over `maxPixels`.
  BXKWebImage queryPictureForKey(const QString& key, QSize drawn, qint64 maxPixels) const;
  // The same at each of `sizes`, from one read and one decode.
  std::vector<BXKWebImage> queryPicturesForKey(const QString& key, const std::vector<QSize>& sizes,
                                               qint64 maxPixels) const;
  // queryImageForKey: reads and decodes at full size on the caller's thread;
  // null when not cached.
  QImage queryImageForKey(const QString& key) const;
  // queryImageForKey:done: reads after every earlier write; `done` runs on
  // the main queue.
  void queryImageForKey(const QString& key, QueryDone done);
  // cachePathForKey: the file may not exist.
  QString cachePathForKey(const QString& key) const;
  // The folder of the cached pictures ($XDG_CACHE_HOME/Brixo).
  static QString cachePath();

 private:
  static QString cachedFileNameForKey(const QString& key);
  // Where an earlier version kept the bytes of a moving picture.
  QString animationPathForKey(const QString& key) const;
  void storeOnQueue(const QImage& image, const QString& path) const;
  void storeBytes(const QByteArray& data, const QString& path) const;

  // One thread, so writes and reads run in submission order.
  QThreadPool ioQueue_;
  const QString diskCachePath_;
};

#endif  // BRIXO_APP_KIT_BXK_IMAGE_CACHE_H_
