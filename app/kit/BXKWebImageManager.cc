#include "app/kit/BXKWebImageManager.h"

#include <utility>

#include "app/kit/BXKImageCache.h"
#include "app/kit/BXKWebImageDownloader.h"

BXKWebImageManager& BXKWebImageManager::sharedManager() {
  static BXKWebImageManager manager;
  return manager;
}

void BXKWebImageManager::downloadImageWithURL(const QUrl& url, Completed completed) {
  const QString key = url.toString(QUrl::FullyEncoded);
  const QImage cached = BXKImageCache::sharedImageCache().queryImageForKey(key);
  if (!cached.isNull()) {
    if (completed) completed(cached);
    return;
  }
  BXKWebImageDownloader::sharedDownloader().downloadImageWithURL(
      url, [key, completed = std::move(completed)](const QImage& image) {
        BXKImageCache::sharedImageCache().storeImage(image, key);
        if (completed) completed(image);
      });
}
