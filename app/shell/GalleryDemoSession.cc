/*
 * Builds a signed-in session out of made-up users, channels and direct chats, for gallery pages
 * that need one. The constructor first points the data and cache folders elsewhere and silences
 * alerts, then installs a default director and fills its managers' caches. The destructor undoes
 * this in reverse, so the object must outlive whatever uses the session. The changes are
 * process-wide, and overlapping sessions would disturb each other.
 */
#include "app/shell/GalleryDemoSession.h"

#include <QString>
#include <QtGlobal>
#include <string>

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

constexpr char kDataHome[] = "XDG_DATA_HOME";
constexpr char kCacheHome[] = "XDG_CACHE_HOME";
constexpr uint64_t kMemberRole = 1;
constexpr uint64_t kBotRole = 5;
constexpr uint64_t kActive = 1;
constexpr uint64_t kInactive = 2;

// The defaults make an active member. Role comes last, so u8 passes kActive only to reach it,
// while u5 changes just the state.
std::shared_ptr<BXCUser> user(const std::string& uid, const std::string& name,
                              const std::string& displayName, const std::string& phone,
                              uint64_t status, uint64_t state = kActive,
                              uint64_t role = kMemberRole) {
  auto made = BXCUser::createWithUserID(uid, name, displayName, name + "@demo.example", "", role,
                                        state, phone, "", "");
  made->setStatus(status);
  return made;
}

std::shared_ptr<BXCChannel> channel(const std::string& id, const std::string& name, bool isPublic,
                                    bool starred) {
  return BXCChannel::createWithChannelID(id, name, 0, "u1", isPublic, true, false, starred);
}

// qgetenv gives a null array for a variable that was not set. That one is removed again, because
// setting it to an empty value would not be the same state as before.
void restore(const char* name, const QByteArray& previous) {
  if (previous.isNull()) {
    qunsetenv(name);
  } else {
    qputenv(name, previous);
  }
}

}  // namespace

// The old variables and the old alert recorder are saved for the destructor. Until then, alerts go
// to a recorder that ignores them.
GalleryDemoSession::GalleryDemoSession()
    : previousDataHome_(qgetenv(kDataHome)),
      previousCacheHome_(qgetenv(kCacheHome)),
      previousRecorder_(AlertPresenter::setRecorder([](const QString&) {})) {
  // Both variables are changed before the director is made, so that paths looked up from then on
  // lie in the demo folder.
  qputenv(kDataHome, folder_.filePath(QStringLiteral("data")).toUtf8());
  qputenv(kCacheHome, folder_.filePath(QStringLiteral("cache")).toUtf8());
  const auto me = user("u1", "maya", "Maya Lind", "+1 555 0101", BXCStatusTypeOnline);
  director_ = BXCDirector::createWithToken(*BXCToken::createWithUID("u1", "demo", "demo", "demo"),
                                           *me, *BXCTeam::createWithTeamID("t1", "Demo", "demo"), 0,
                                           "1", "gallery", "gallery");
  // Without a director the caches stay empty and the default director is left as it was; the
  // destructor checks the same pointer.
  if (!director_) return;
  BXCDirector::resetDefaultDirector(director_);
  director_->resetManagers();
  fillCaches(me);
}

GalleryDemoSession::~GalleryDemoSession() {
  // The default director is cleared only if this session set one. Its own reference goes next,
  // while the variables still point at the demo folder.
  if (director_) BXCDirector::resetDefaultDirector(nullptr);
  director_.reset();
  AlertPresenter::setRecorder(previousRecorder_);
  restore(kDataHome, previousDataHome_);
  restore(kCacheHome, previousCacheHome_);
}

void GalleryDemoSession::fillCaches(const std::shared_ptr<BXCUser>& me) const {
  // The users differ on purpose: u3 has a phone of two spaces and u5 an empty one, u5 is inactive
  // and u8 has the bot role.
  const BXCUserManager::Users team = {
      me,
      user("u2", "ann", "Ann Berg", "+1 555 0102", BXCStatusTypeOnline),
      user("u3", "bob", "Bob Stone", "  ", BXCStatusTypeAway),
      user("u4", "carl", "Carl Ode", "+1 555 0104", BXCStatusTypeBusy),
      user("u5", "dana", "Dana Frey", "", BXCStatusTypeOffline, kInactive),
      user("u6", "erin", "Erin Holt", "+1 555 0106", BXCStatusTypeOnline),
      user("u7", "finn", "Finn Moss", "", BXCStatusTypeOffline),
      user("u8", "helper", "Helper Bot", "", BXCStatusTypeOnline, kActive, kBotRole),
  };
  director_->userManager()->saveUserListToCache(team);
  // Takes the first five, me and u2 to u5, so the order of the list above matters: a user put in
  // before u5 would push u5 out.
  const BXCChannel::Users members(team.begin(), team.begin() + 5);
  for (const auto& item :
       {channel(kChannelID, "general", true, true), channel("c2", "random", true, false),
        channel("c3", "design", true, false), channel(kGroupID, "launch-team", false, false),
        channel("g2", "board", false, true)}) {
    // Members are set before the save, and only for these two channels; the others are saved
    // without any.
    if (item->channelID() == kChannelID || item->channelID() == kGroupID) item->setMembers(members);
    director_->channelManager()->saveChannelToCache(*item);
  }
  for (const auto& item : {BXCIM::createWithIMID("d2", "u1", "u2", false),
                           BXCIM::createWithIMID("d3", "u1", "u3", true),
                           BXCIM::createWithIMID("d4", "u1", "u4", false)}) {
    director_->IMManager()->saveIMToCache(*item);
  }
  const std::shared_ptr<BXCChatManager> chat = BXCChatManager::sharedManager();
  // The two setters are used so that the cases differ: d2 gets only the first count, c2 only the
  // second, and g1 both, each 1.
  chat->setNumUnread(2, "d2");
  chat->setNumAllUnread(4, "c2");
  chat->setNumUnread(1, "g1");
  chat->setNumAllUnread(1, "g1");
}
