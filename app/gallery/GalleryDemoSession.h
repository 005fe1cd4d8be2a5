#ifndef BRIXO_APP_GALLERY_GALLERY_DEMO_SESSION_H_
#define BRIXO_APP_GALLERY_GALLERY_DEMO_SESSION_H_

#include <QByteArray>
#include <QTemporaryDir>
#include <memory>

#include "app/kit/AlertPresenter.h"

class BXCDirector;
class BXCUser;

// A signed-in framework session for gallery pages that show screens reading
// the caches: its data lives in a temporary folder that the process uses
// instead of the user's own while the session lives, nothing connects and
// server calls fail quietly. The caches hold a small team: starred and plain
// channels, direct messages and groups, some of them unread; the public
// channel kChannelID and the private group kGroupID have members; kChannelID
// holds two days of messages of every kind. Members have avatars.
//
// The hostile team has the same shape, with markup, `file:` links and path
// pieces in every name, topic and message, to show that pages print them as
// they are.
class GalleryDemoSession {
 public:
  enum class Team { Demo, Hostile };

  static constexpr char kChannelID[] = "c1";
  static constexpr char kGroupID[] = "g1";

  explicit GalleryDemoSession(Team team = Team::Demo);
  ~GalleryDemoSession();
  GalleryDemoSession(const GalleryDemoSession&) = delete;
  GalleryDemoSession& operator=(const GalleryDemoSession&) = delete;

 private:
  void fillCaches(const std::shared_ptr<BXCUser>& me) const;
  void fillHostileCaches(const std::shared_ptr<BXCUser>& me) const;

  QTemporaryDir folder_;
  QByteArray previousDataHome_;
  QByteArray previousCacheHome_;
  AlertPresenter::Recorder previousRecorder_;
  std::shared_ptr<BXCDirector> director_;
};

#endif  // BRIXO_APP_GALLERY_GALLERY_DEMO_SESSION_H_
