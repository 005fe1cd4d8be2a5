/*
 * Sets up a signed-in session that lives in a temporary folder, and undoes it again on
 * destruction. The constructor saves the two folder variables and the alert recorder, points the
 * variables into the folder, makes a director and installs it as the default, then fills its
 * caches with one of two teams. The order counts: the variables change before the director exists,
 * and the caches are filled after its managers are reset. Variables, recorder and default director
 * belong to the whole process, so sessions that overlap affect one another.
 */
#include "app/gallery/GalleryDemoSession.h"

#include <QColor>
#include <QString>
#include <QtGlobal>
#include <iterator>
#include <string>

#include "app/gallery/GalleryChatSamples.h"
#include "app/gallery/GalleryPictures.h"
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

// The XDG variables that name the base folders for a user's data and cache files.
constexpr char kDataHome[] = "XDG_DATA_HOME";
constexpr char kCacheHome[] = "XDG_CACHE_HOME";
constexpr uint64_t kMemberRole = 1;
constexpr uint64_t kBotRole = 5;
constexpr uint64_t kActive = 1;
constexpr uint64_t kInactive = 2;

// Avatar colours, one per user in turn.
constexpr QRgb kAvatarColours[] = {0x5FA8D3, 0xE07A5F, 0x81B29A, 0xF2CC8F,
                                   0x9B8BC4, 0x51BCB6, 0xC98BB9, 0x7D8597};

std::shared_ptr<BXCUser> user(const std::string& uid, const std::string& name,
                              const std::string& displayName, const std::string& phone,
                              BXCStatusType status, uint64_t state = kActive,
                              uint64_t role = kMemberRole) {
  auto made = BXCUser::createWithUserID(uid, name, displayName, name + "@demo.example",
                                        uid + ".png", role, state, phone, "", "");
  made->setStatus(status);
  return made;
}

// Only id, name, public and starred differ between the demo channels; the other arguments are the
// same for all.
std::shared_ptr<BXCChannel> channel(const std::string& id, const std::string& name, bool isPublic,
                                    bool starred) {
  return BXCChannel::createWithChannelID(id, name, 0, "u1", isPublic, true, false, starred);
}

void storeAvatars(const BXCUserManager::Users& team) {
  size_t next = 0;
  for (const auto& member : team) {
    // The index wraps around, so a ninth user would get the first of the eight colours again.
    GalleryPictures::storeAvatar(*member,
                                 QColor(kAvatarColours[next++ % std::size(kAvatarColours)]));
  }
}

void restore(const char* name, const QByteArray& previous) {
  // qgetenv gives a null array for a variable that was not set and an empty one for a variable set
  // to nothing. Testing for null keeps the two apart, so the first is removed again and the second
  // stays set.
  if (previous.isNull()) {
    qunsetenv(name);
  } else {
    qputenv(name, previous);
  }
}

}  // namespace

// The old values are read in the initialisers, before the body overwrites them. setRecorder
// returns the recorder it replaces, which the destructor puts back; the one installed here ignores
// its text.
GalleryDemoSession::GalleryDemoSession(Team team)
    : previousDataHome_(qgetenv(kDataHome)),
      previousCacheHome_(qgetenv(kCacheHome)),
      previousRecorder_(AlertPresenter::setRecorder([](const QString&) {})) {
  qputenv(kDataHome, folder_.filePath(QStringLiteral("data")).toUtf8());
  qputenv(kCacheHome, folder_.filePath(QStringLiteral("cache")).toUtf8());
  const auto me = user("u1", "maya", "Maya Lind", "+1 555 0101", BXCStatusTypeOnline);
  director_ = BXCDirector::createWithToken(*BXCToken::createWithUID("u1", "demo", "demo", "demo"),
                                           *me, *BXCTeam::createWithTeamID("t1", "Demo", "demo"), 0,
                                           "1", "gallery", "gallery");
  // With no director the caches stay unfilled, but the variables and the recorder are already
  // changed; the destructor restores them either way.
  if (!director_) return;
  BXCDirector::resetDefaultDirector(director_);
  director_->resetManagers();
  if (team == Team::Hostile) {
    fillHostileCaches(me);
  } else {
    fillCaches(me);
  }
}

GalleryDemoSession::~GalleryDemoSession() {
  // A page of the next scene may have made its own session already.
  if (director_ && BXCDirector::defaultDirector() == director_) {
    BXCDirector::resetDefaultDirector(nullptr);
  }
  // Lets go of the director while the variables still point to the temporary folder. folder_ is
  // the first member, so it is destroyed last and its files outlast the director.
  director_.reset();
  AlertPresenter::setRecorder(previousRecorder_);
  restore(kDataHome, previousDataHome_);
  restore(kCacheHome, previousCacheHome_);
}

void GalleryDemoSession::fillCaches(const std::shared_ptr<BXCUser>& me) const {
  // The team covers the cases a people list meets: all four statuses, a phone of only blanks,
  // empty phones, an inactive user and a bot. The name of "u4" ends in one emoji made of seven
  // code points, which must not be cut in the middle.
  const BXCUserManager::Users team = {
      me,
      user("u2", "ann", "Ann Berg", "+1 555 0102", BXCStatusTypeOnline),
      user("u3", "bob", "Bob Stone", "  ", BXCStatusTypeAway),
      user("u4", "carl",
           "Carl Ode \U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F",
           "+1 555 0104", BXCStatusTypeBusy),
      user("u5", "dana", "Dana Frey", "", BXCStatusTypeOffline, kInactive),
      user("u6", "erin", "Erin Holt", "+1 555 0106", BXCStatusTypeOnline),
      user("u7", "finn", "Finn Moss", "", BXCStatusTypeOffline),
      user("u8", "helper", "Helper Bot", "", BXCStatusTypeOnline, kActive, kBotRole),
  };
  director_->userManager()->saveUserListToCache(team);
  storeAvatars(team);
  // The first five, "u1" to "u5", so the inactive user is a member too. The team must keep at
  // least five entries for this range to be valid.
  const BXCChannel::Users members(team.begin(), team.begin() + 5);
  // The name of "c4" has a Cyrillic letter in place of the first "e", so it looks like "general"
  // but is a different string; compare channels by id, not by name.
  for (const auto& item :
       {channel(kChannelID, "general", true, true), channel("c2", "random", true, false),
        channel("c3", "design", true, false), channel(kGroupID, "launch-team", false, false),
        channel("g2", "board", false, true), channel("c4", "g\u0435neral", true, false)}) {
    if (item->channelID() == kChannelID || item->channelID() == kGroupID) item->setMembers(members);
    director_->channelManager()->saveChannelToCache(*item);
  }
  for (const auto& item : {BXCIM::createWithIMID("d2", "u1", "u2", false),
                           BXCIM::createWithIMID("d3", "u1", "u3", true),
                           BXCIM::createWithIMID("d4", "u1", "u4", false)}) {
    director_->IMManager()->saveIMToCache(*item);
  }
  const std::shared_ptr<BXCChatManager> chat = BXCChatManager::sharedManager();
  // The two counts are set apart: "d2" gets only the first, "c2" only the second and "g1" both,
  // which gives three different unread states.
  chat->setNumUnread(2, "d2");
  chat->setNumAllUnread(4, "c2");
  chat->setNumUnread(1, "g1");
  chat->setNumAllUnread(1, "g1");
  gallery_chat_samples::saveEveryRowKind(kChannelID);
}

void GalleryDemoSession::fillHostileCaches(const std::shared_ptr<BXCUser>& me) const {
  // Reuses the demo team's ids with fewer entries, so pages that ask for kChannelID or kGroupID
  // work with either team. The signed-in user keeps a plain name.
  const BXCUserManager::Users team = {
      me,
      user("u2", "mallory", "<b>Mallory</b>", "", BXCStatusTypeOnline),
      user("u3", "img", "<img src=x>", "", BXCStatusTypeAway),
      user("u4", "dots", "../x", "", BXCStatusTypeOffline),
  };
  director_->userManager()->saveUserListToCache(team);
  storeAvatars(team);
  // Made outside the list below because its topic and members have to be set before it is saved.
  auto hostile = channel(kChannelID, "<i>ops</i>", true, true);
  hostile->setTopic("<b>bold</b> <img src=x> <a href=\"file:///etc/passwd\">passwd</a>");
  hostile->setMembers(team);
  for (const auto& item : {hostile, channel("c2", "<img src=x>", true, false),
                           channel(kGroupID, "</pre><script>alert(1)</script>", false, false)}) {
    director_->channelManager()->saveChannelToCache(*item);
  }
  for (const auto& item : {BXCIM::createWithIMID("d2", "u1", "u2", false),
                           BXCIM::createWithIMID("d3", "u1", "u3", false),
                           BXCIM::createWithIMID("d4", "u1", "u4", false)}) {
    director_->IMManager()->saveIMToCache(*item);
  }
  BXCChatManager::sharedManager()->setNumUnread(3, "d2");
  gallery_chat_samples::saveHostileRows(kChannelID);
}
