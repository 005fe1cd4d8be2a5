#ifndef BRIXO_APP_KIT_BXK_WEB_IMAGE_MANAGER_H_
#define BRIXO_APP_KIT_BXK_WEB_IMAGE_MANAGER_H_

#include <QImage>
#include <QUrl>
#include <functional>

#include "app/kit/BXKWebImage.h"

// The loader the views call for avatars and pictures: the disk cache first,
// else a download that is stored for the next time. Main thread only.
class BXKWebImageManager {
 public:
  using Completed = std::function<void(const QImage& image)>;
  using PictureCompleted = std::function<void(const BXKWebImage& picture)>;

  static BXKWebImageManager& sharedManager();

  // downloadImageWithURL:completed: a cached picture completes before this
  // returns; a downloaded one later, on the main queue; a failure with a
  // null image, remembered nowhere.
  void downloadImageWithURL(const QUrl& url, Completed completed);
  // The same, handing over the bytes of a picture that moves.
  void downloadPictureWithURL(const QUrl& url, PictureCompleted completed);
};

#endif  // BRIXO_APP_KIT_BXK_WEB_IMAGE_MANAGER_H_
