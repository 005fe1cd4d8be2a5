#ifndef BRIXO_APP_KIT_BXK_WEB_IMAGE_MANAGER_H_
#define BRIXO_APP_KIT_BXK_WEB_IMAGE_MANAGER_H_

#include <QImage>
#include <QUrl>
#include <functional>

// The loader the views call for avatars and pictures: the disk cache first,
// else a download that is stored for the next time. Main thread only.
class BXKWebImageManager {
 public:
  using Completed = std::function<void(const QImage& image)>;

  static BXKWebImageManager& sharedManager();

  // downloadImageWithURL:completed: a cached picture completes before this
  // returns; a downloaded one later, on the main queue; a failure with a
  // null image, remembered nowhere.
  void downloadImageWithURL(const QUrl& url, Completed completed);
};

#endif  // BRIXO_APP_KIT_BXK_WEB_IMAGE_MANAGER_H_
