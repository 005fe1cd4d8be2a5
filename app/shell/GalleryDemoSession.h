#ifndef BRIXO_APP_SHELL_GALLERY_DEMO_SESSION_H_
#define BRIXO_APP_SHELL_GALLERY_DEMO_SESSION_H_

#include <QTemporaryDir>
#include <memory>

#include "app/kit/AlertPresenter.h"

class BXCDirector;

// A signed-in session for gallery pages, not connected, whose caches hold a
// small team: starred and plain channels, direct messages and groups, some
// of them unread. Its data lives in a temporary folder; server calls fail
// quietly. Undone when destroyed.
class GalleryDemoSession {
 public:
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
