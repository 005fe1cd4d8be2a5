#include "app/shell/GalleryDemoSession.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include "cocoa/BXCChannel.h"
#include "cocoa/BXCChannelManager.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/BXCIM.h"
#include "cocoa/BXCIMManager.h"
#include "cocoa/BXCTeam.h"
#include "cocoa/BXCToken.h"
#include "cocoa/BXCUser.h"
#include "cocoa/BXCUserManager.h"
#include "cocoa/Chat/BXCChatManager.h"

namespace {

std::shared_ptr<BXCUser> member(const std::string& uid, const std::string& name,
                                const std::string& displayName) {
  return BXCUser::createWithUserID(uid, name, displayName, name + "@acme.example", "", 1, 1, "", "",
                                   "");
}

std::shared_ptr<BXCChannel> channel(const std::string& id, const std::string& name, bool isPublic,
                                    bool starred) {
  return BXCChannel::createWithChannelID(id, name, 0, "u1", isPublic, true, false, starred);
}

}  // namespace

GalleryDemoSession::GalleryDemoSession()
    : previousRecorder_(AlertPresenter::setRecorder([](const QString&) {})) {
  // The gallery's own data folders, never the user's.
  for (const char* variable : {"XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
    qputenv(variable, QFile::encodeName(folder_.path()));
  }
  const auto token = BXCToken::createWithUID("u1", "gallery", "gallery", "gallery");
  const auto me = member("u1", "ada", "Ada Lovelace");
  const auto team = BXCTeam::createWithTeamID("t1", "Acme", "acme");
  director_ = BXCDirector::createWithToken(*token, *me, *team, 0, "1", "gallery", "gallery");
  if (!director_) return;
  BXCDirector::resetDefaultDirector(director_);
  director_->resetManagers();
  fillCaches();
}

GalleryDemoSession::~GalleryDemoSession() {
  if (director_) BXCDirector::resetDefaultDirector(nullptr);
  AlertPresenter::setRecorder(previousRecorder_);
}

void GalleryDemoSession::fillCaches() const {
  BXCUserManager::defaultManager()->saveUserListToCache(
      {member("u1", "ada", "Ada Lovelace"), member("u2", "grace", "Grace Hopper"),
       member("u3", "alan", "Alan Turing"), member("u4", "edsger", "Edsger Dijkstra")});
  const std::shared_ptr<BXCChannelManager> channels = BXCChannelManager::defaultManager();
  for (const auto& item :
       {channel("c1", "general", true, true), channel("c2", "random", true, false),
        channel("c3", "design", true, false), channel("g1", "launch-team", false, false),
        channel("g2", "board", false, true)}) {
    channels->saveChannelToCache(*item);
  }
  const std::shared_ptr<BXCIMManager> IMs = BXCIMManager::defaultManager();
  for (const auto& item : {BXCIM::createWithIMID("d2", "u1", "u2", false),
                           BXCIM::createWithIMID("d3", "u1", "u3", true),
                           BXCIM::createWithIMID("d4", "u1", "u4", false)}) {
    IMs->saveIMToCache(*item);
  }
  const std::shared_ptr<BXCChatManager> chat = BXCChatManager::sharedManager();
  chat->setNumUnread(2, "d2");
  chat->setNumAllUnread(4, "c2");
  chat->setNumUnread(1, "g1");
  chat->setNumAllUnread(1, "g1");
}
