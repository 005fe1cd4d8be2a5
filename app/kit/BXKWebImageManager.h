#ifndef BRIXO_APP_KIT_BXK_WEB_IMAGE_MANAGER_H_
#define BRIXO_APP_KIT_BXK_WEB_IMAGE_MANAGER_H_

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>
#include <functional>
#include <map>
#include <vector>

#include "app/kit/BXKImageMemoryCache.h"
#include "app/kit/BXKWebImage.h"

// The loader the views call for avatars and pictures, at the size they draw
// them (device pixels): pictures decoded at that size just before come from
// memory at once; else the disk cache is read and decoded on a worker, else
// the address is downloaded, stored and decoded on a worker. Requests for an
// address and size already loading join it, and an address is read from the
// disk or downloaded, and decoded, once whatever sizes wait for it. Main
// thread only.
class BXKWebImageManager {
 public:
  using Completed = std::function<void(const QImage& image)>;
  using PictureCompleted = std::function<void(const BXKWebImage& picture)>;

  static BXKWebImageManager& sharedManager();

  // downloadImageWithURL:completed: a picture in memory completes before
  // this returns; any other later, on the main queue; a failure with a null
  // image, remembered nowhere. An invalid `drawn` loads the full size.
  void downloadImageWithURL(const QUrl& url, QSize drawn, Completed completed);
  // The same, handing over the bytes of a picture that moves.
  void downloadPictureWithURL(const QUrl& url, QSize drawn, PictureCompleted completed);

  // Whether a picture asked for has not arrived yet.
  bool isLoading() const { return !loads_.empty(); }
  // Forgets the pictures kept in memory (the disk cache stays).
  void clearMemory() { memory_.clear(); }

 private:
  struct Load {
    QString key;
    QSize drawn;
  };

  void readDisk(const QUrl& url, const Load& load);
  void readDiskFor(const QUrl& url, const QString& key);
  void download(const QUrl& url, const Load& load);
  void downloaded(const QString& key, const QByteArray& data);
  void finish(const QString& loadKey, const BXKWebImage& picture);
  static QString loadKeyOf(const Load& load);

  BXKImageMemoryCache memory_;
  // What waits for each address and size being loaded.
  std::map<QString, std::vector<PictureCompleted>> loads_;
  // The loads waiting for each address being read from the disk, and
  // being downloaded.
  std::map<QString, std::vector<Load>> reads_;
  std::map<QString, std::vector<Load>> downloads_;
};

#endif  // BRIXO_APP_KIT_BXK_WEB_IMAGE_MANAGER_H_
