#ifndef BRIXO_APP_SHELL_GALLERY_DEMO_SESSION_H_
#define BRIXO_APP_SHELL_GALLERY_DEMO_SESSION_H_

#include <QByteArray>
#include <QTemporaryDir>
#include <memory>

class BXCDirector;
class BXCUser;

// A signed-in framework session for gallery pages that show screens reading
// the caches: its data lives in a temporary folder that the process uses
// instead of the user's own while the session lives, and nothing connects.
// The caches hold a small team with the public channel "demo-channel" and
// the private group "demo-group".
class GalleryDemoSession {
 public:
  static constexpr char kChannelID[] = "demo-channel";
  static constexpr char kGroupID[] = "demo-group";

  GalleryDemoSession();
  ~GalleryDemoSession();
  GalleryDemoSession(const GalleryDemoSession&) = delete;
  GalleryDemoSession& operator=(const GalleryDemoSession&) = delete;

 private:
  void fillCaches(const std::shared_ptr<BXCUser>& me) const;

  QTemporaryDir folder_;
  QByteArray previousDataHome_;
  QByteArray previousCacheHome_;
  std::shared_ptr<BXCDirector> director_;
};

#endif  // BRIXO_APP_SHELL_GALLERY_DEMO_SESSION_H_
