#include "app/kit/BXKWebImageManager.h"

#include <QCoreApplication>
#include <QTimer>
#include <utility>

#include "app/kit/BXKImageCache.h"
#include "app/kit/BXKWebImageDownloader.h"
#include "app/kit/BackgroundWork.h"

BXKWebImageManager& BXKWebImageManager::sharedManager() {
  static BXKWebImageManager manager;
  return manager;
}

void BXKWebImageManager::downloadImageWithURL(const QUrl& url, QSize drawn, Completed completed) {
  downloadPictureWithURL(url, drawn,
                         [completed = std::move(completed)](const BXKWebImage& picture) {
                           if (completed) completed(picture.image);
                         });
}

void BXKWebImageManager::downloadPictureWithURL(const QUrl& url, QSize drawn,
                                                PictureCompleted completed) {
  const Load load{url.toString(QUrl::FullyEncoded), drawn};
  const QString loadKey = loadKeyOf(load);
  if (const std::optional<BXKWebImage> kept = memory_.find(loadKey)) {
    if (completed) completed(*kept);
    return;
  }
  std::vector<PictureCompleted>& waiting = loads_[loadKey];
  waiting.push_back(std::move(completed));
  if (waiting.size() == 1) readDisk(url, load);
}

void BXKWebImageManager::readDisk(const QUrl& url, const Load& load) {
  std::vector<Load>& waiting = reads_[load.key];
  waiting.push_back(load);
  if (waiting.size() > 1) return;
  // A turn later: the views that ask in the same pass share one read and
  // one decode, as they share a download.
  QTimer::singleShot(0, QCoreApplication::instance(),
                     [this, url, key = load.key] { readDiskFor(url, key); });
}

// Even a cached picture is decoded on a worker: at full size a large one
// would hold the window for a second.
void BXKWebImageManager::readDiskFor(const QUrl& url, const QString& key) {
  std::vector<Load> waiting = std::move(reads_[key]);
  reads_.erase(key);
  std::vector<QSize> sizes;
  for (const Load& load : waiting) sizes.push_back(load.drawn);
  bxk::runInBackground<std::vector<BXKWebImage>>(
      [key, sizes = std::move(sizes)] {
        return BXKImageCache::sharedImageCache().queryPicturesForKey(
            key, sizes, BXKWebImageDownloader::kMaxPixels);
      },
      [this, url, waiting = std::move(waiting)](std::vector<BXKWebImage> cached) {
        for (size_t i = 0; i < waiting.size(); ++i) {
          if (cached[i].image.isNull()) {
            download(url, waiting[i]);
          } else {
            finish(loadKeyOf(waiting[i]), cached[i]);
          }
        }
      },
      bxk::decodePool());
}

void BXKWebImageManager::download(const QUrl& url, const Load& load) {
  std::vector<Load>& waiting = downloads_[load.key];
  waiting.push_back(load);
  if (waiting.size() > 1) return;
  BXKWebImageDownloader::sharedDownloader().downloadDataWithURL(
      url, [this, key = load.key](const QByteArray& data) { downloaded(key, data); });
}

// One decode serves every load waiting on the address, whatever sizes they
// draw: a large picture decoded once per view would take every core.
void BXKWebImageManager::downloaded(const QString& key, const QByteArray& data) {
  std::vector<Load> waiting = std::move(downloads_[key]);
  downloads_.erase(key);
  std::vector<QSize> sizes;
  std::vector<QString> loadKeys;
  for (const Load& load : waiting) {
    sizes.push_back(load.drawn);
    loadKeys.push_back(loadKeyOf(load));
  }
  bxk::runInBackground<std::vector<BXKWebImage>>(
      [data, sizes = std::move(sizes), key] {
        if (data.isEmpty()) return std::vector<BXKWebImage>(sizes.size());
        std::vector<BXKWebImage> pictures =
            BXKWebImage::decodeSizes(data, BXKWebImageDownloader::kMaxPixels, sizes);
        // Only a picture is stored, and before any waiting load ends, so the
        // next request finds it on disk.
        if (!pictures.front().image.isNull()) {
          BXKImageCache::sharedImageCache().storeDownloadedData(data, key);
        }
        return pictures;
      },
      [this, loadKeys = std::move(loadKeys)](std::vector<BXKWebImage> pictures) {
        for (size_t i = 0; i < loadKeys.size(); ++i) finish(loadKeys[i], pictures[i]);
      },
      bxk::decodePool());
}

void BXKWebImageManager::finish(const QString& loadKey, const BXKWebImage& picture) {
  std::vector<PictureCompleted> waiting = std::move(loads_[loadKey]);
  loads_.erase(loadKey);
  if (!picture.image.isNull()) memory_.insert(loadKey, picture);
  for (const PictureCompleted& completed : waiting) {
    if (completed) completed(picture);
  }
}

QString BXKWebImageManager::loadKeyOf(const Load& load) {
  return QStringLiteral("%1x%2 %3").arg(load.drawn.width()).arg(load.drawn.height()).arg(load.key);
}
