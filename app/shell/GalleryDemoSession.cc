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

constexpr uint64_t kMemberRole = 1;
constexpr uint64_t kBotRole = 5;
constexpr uint64_t kActive = 1;
constexpr uint64_t kInactive = 2;

std::shared_ptr<BXCUser> member(const std::string& uid, const std::string& name,
                                const std::string& displayName, const std::string& phone = "",
                                uint64_t status = BXCStatusTypeOffline, uint64_t role = kMemberRole,
                                uint64_t state = kActive) {
  auto user = BXCUser::createWithUserID(uid, name, displayName, name + "@acme.example", "", role,
                                        state, phone, "", "");
  user->setStatus(status);
  return user;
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
  const BXCUserManager::Users team = {
      member("u1", "ada", "Ada Lovelace", "+1 555 0101", BXCStatusTypeOnline),
      member("u2", "grace", "Grace Hopper", "+1 555 0102", BXCStatusTypeOnline),
      member("u3", "alan", "Alan Turing", "  ", BXCStatusTypeAway),
      member("u4", "edsger", "Edsger Dijkstra", "+1 555 0104", BXCStatusTypeBusy),
      member("u5", "barbara", "Barbara Liskov", "+1 555 0105", BXCStatusTypeOnline),
      member("u6", "ken", "Ken Thompson"),
      member("u7", "helper", "Helper Bot", "", BXCStatusTypeOnline, kBotRole),
      member("u8", "dennis", "Dennis Ritchie", "", BXCStatusTypeOffline, kMemberRole, kInactive)};
  BXCUserManager::defaultManager()->saveUserListToCache(team);
  const BXCChannel::Users everyoneButThree(team.begin(), team.end() - 3);
  const BXCChannel::Users three(team.begin(), team.begin() + 3);
  const std::shared_ptr<BXCChannelManager> channels = BXCChannelManager::defaultManager();
  for (const auto& [item, members] :
       {std::pair{channel(kChannelID, "general", true, true), everyoneButThree},
        std::pair{channel("c2", "random", true, false), BXCChannel::Users{}},
        std::pair{channel("c3", "design", true, false), BXCChannel::Users{}},
        std::pair{channel(kGroupID, "launch-team", false, false), three},
        std::pair{channel("g2", "board", false, true), BXCChannel::Users{}}}) {
    item->setMembers(members);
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
