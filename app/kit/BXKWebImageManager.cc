#include "app/kit/BXKWebImageManager.h"

#include <utility>

#include "app/kit/BXKImageCache.h"
#include "app/kit/BXKWebImageDownloader.h"

BXKWebImageManager& BXKWebImageManager::sharedManager() {
  static BXKWebImageManager manager;
  return manager;
}

void BXKWebImageManager::downloadImageWithURL(const QUrl& url, Completed completed) {
  downloadPictureWithURL(url, [completed = std::move(completed)](const BXKWebImage& picture) {
    if (completed) completed(picture.image);
  });
}

void BXKWebImageManager::downloadPictureWithURL(const QUrl& url, PictureCompleted completed) {
  const QString key = url.toString(QUrl::FullyEncoded);
  BXKImageCache& cache = BXKImageCache::sharedImageCache();
  const BXKWebImage cached = cache.queryPictureForKey(key);
  if (!cached.image.isNull()) {
    if (completed) completed(cached);
    return;
  }
  BXKWebImageDownloader::sharedDownloader().downloadPictureWithURL(
      url, [key, completed = std::move(completed)](const BXKWebImage& picture) {
        BXKImageCache& cache = BXKImageCache::sharedImageCache();
        // The moving file first: a reader that finds the still finds it too.
        cache.storeAnimation(picture.animation, key);
        cache.storeImage(picture.image, key);
        if (completed) completed(picture);
      });
}
