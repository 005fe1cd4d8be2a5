#ifndef BRIXO_APP_SHELL_GALLERY_DEMO_SESSION_H_
#define BRIXO_APP_SHELL_GALLERY_DEMO_SESSION_H_

#include <QTemporaryDir>
#include <memory>

#include "app/kit/AlertPresenter.h"

class BXCDirector;

// A signed-in session for gallery pages, not connected, whose caches hold a
// small team: starred and plain channels, direct messages and groups, some
// of them unread, and team members outside the channel kChannelID. Its data
// lives in a temporary folder; server calls fail quietly. Undone when
// destroyed.
class GalleryDemoSession {
 public:
  // A public channel of the whole team but the last three members, and a
  // private group of three.
  static constexpr char kChannelID[] = "c1";
  static constexpr char kGroupID[] = "g1";

  GalleryDemoSession();
  ~GalleryDemoSession();
  GalleryDemoSession(const GalleryDemoSession&) = delete;
  GalleryDemoSession& operator=(const GalleryDemoSession&) = delete;

 private:
  void fillCaches() const;

  QTemporaryDir folder_;
  AlertPresenter::Recorder previousRecorder_;
  std::shared_ptr<BXCDirector> director_;
};

#endif  // BRIXO_APP_SHELL_GALLERY_DEMO_SESSION_H_
