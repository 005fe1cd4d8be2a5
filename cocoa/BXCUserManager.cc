/*
 * Puts the core user manager behind calls that take and return the app's wrapper types. A web
 * operation goes through WithCore to the core with a completion that converts the reply and runs
 * one of the caller's two blocks, while a cache call returns wrapped copies directly. Presence
 * travels the other way: a helper registered with the XMPP client posts each change to the main
 * queue, where HandleStatusChange finds the cached user and tells the delegates. The helper needs
 * a weak pointer to its front, so a front is built through create(), which registers the helper
 * once a shared pointer owns the object.
 */
#include "cocoa/BXCUserManager.h"

#include <utility>

#include "cocoa/BXCDirector.h"
#include "cocoa/BXCMenu.h"
#include "cocoa/BXCObjcAdapter.h"
#include "cocoa/BXCPreference.h"
#include "cocoa/Utils/BXCUtils.h"
#include "core/director/director.h"
#include "core/user/menu.h"
#include "core/user/preference.h"
#include "core/user/user.h"
#include "core/user/user_manager.h"
#include "core/utils/clock.h"
#include "core/utils/main_queue.h"
#include "core/xmpp/user_status_handler.h"
#include "core/xmpp/xmpp_client.h"

namespace brixoios {

// Moves each presence change to the main queue, where the cache and the
// signed-in user are read; it never holds its front on the receive thread.
class BXCUserManagerHelper : public brixo::UserStatusHandler {
 public:
  explicit BXCUserManagerHelper(std::weak_ptr<BXCUserManager> front) : front_(std::move(front)) {}

  void HandleUserStatusChange(const std::string& uid, brixo::User::Status status) override {
    // Only spares a useless post; the front may still go before the task runs, which is why the
    // task locks it again. Calling lock() here instead could leave this thread with the last
    // reference and run the front's destructor on it.
    if (front_.expired()) return;
    const auto bxc_status = static_cast<BXCStatusType>(static_cast<uint32_t>(status));
    // The task outlives this call, so it takes copies of the uid and the weak pointer. It does not
    // capture the helper itself, which may be destroyed while the task waits.
    brixo::MainQueue::Post([front = front_, uid, bxc_status] {
      if (const auto manager = front.lock()) manager->HandleStatusChange(uid, bxc_status);
    });
  }

 private:
  // Const, so the receive thread can copy it without a lock.
  const std::weak_ptr<BXCUserManager> front_;
};

}  // namespace brixoios

namespace {

using brixo::Preference;
using brixo::User;

BXCUserManager::Users UsersFrom(const brixo::UserManager::Users& users) {
  return BXCWrapEach(users, [](const auto& user) { return BXCUser::userWithCoreUser(*user); });
}

BXCUserManager::Menus MenusFrom(const std::vector<brixo::Menu>& menus) {
  return BXCWrapEach(menus, BXCMenu::menuWithCoreMenu);
}

// A user the core did not find stays null here, so "not found" reaches callers as a null user and
// not as an error.
std::shared_ptr<BXCUser> UserFrom(const std::unique_ptr<User>& user) {
  return user ? BXCUser::userWithCoreUser(*user) : nullptr;
}

std::shared_ptr<BXCPreference> PreferenceFrom(const std::unique_ptr<Preference>& preference) {
  return preference ? BXCPreference::preferenceWithCorePreference(*preference) : nullptr;
}

// For replies that need no conversion, such as the bool of the "exists" checks.
const auto kSame = [](auto value) { return value; };

// A core completion (ok, error, value): `success` gets `convert(value)`,
// `failure` the core's error text.
template <typename Success, typename Convert>
auto ValueCompletion(Success success, BXCFailureBlock failure, Convert convert) {
  // The value parameter is generic and taken by value, so one completion serves a bool, a list of
  // menus or a move-only unique_ptr, which is then moved on into `convert`. It fits only core
  // callbacks that pass the error before the value; those with another order need their own
  // lambda.
  return [success = std::move(success), failure = std::move(failure), convert](
             bool ok, const std::string& error, auto value) {
    // Returning here keeps the blocks exclusive: one reply runs either `failure` or `success`, and
    // a failed reply's value is never converted.
    if (!ok) return BXCInvoke(failure, BXCErrorWithNSString(error));
    BXCInvoke(success, convert(std::move(value)));
  };
}

// The signed-in user of the session the change was made in shows the
// presence the server accepted.
void RememberMyStatus(const std::weak_ptr<brixo::Director>& session, User::Status status) {
  // Does nothing once the session has ended or when it has no signed-in user, so a late reply
  // cannot touch a later session.
  const std::shared_ptr<brixo::Director> director = session.lock();
  const std::shared_ptr<const User> me = director ? director->me() : nullptr;
  if (!me) return;
  // The user is read through a pointer to const, so a copy is changed and handed back to the
  // director as a whole.
  User changed = *me;
  changed.set_status(status);
  director->set_me(changed);
}

// Used by both setPushNotificationSetting overloads, so a setting maps to the same type globally
// and for one channel.
Preference::PushNotificationType NotificationType(uint64_t setting) {
  return static_cast<Preference::PushNotificationType>(BXCLowInt32(setting));
}

}  // namespace

BXCUserManager::BXCUserManager(std::weak_ptr<brixo::Director> core)
    : BXCManagerFront(std::move(core), &brixo::Director::user_manager) {}

// The client was given a raw pointer to the helper, so it has to drop it before `helper_` is
// freed; the destructor body runs before the members go. If the client is already gone there is
// nothing to unregister.
BXCUserManager::~BXCUserManager() {
  if (const auto client = client_.lock()) client->RemoveUserStatusHandler(helper_.get());
}

std::shared_ptr<BXCUserManager> BXCUserManager::create() {
  BXCAssertTeamExists();
  std::shared_ptr<BXCUserManager> front(
      new BXCUserManager(brixo::Director::SharedDefaultDirector()));
  // Cannot move into the constructor: weak_from_this() is empty until a shared_ptr owns the
  // object, and a helper built with an empty pointer would drop every change.
  front->RegisterHelper();
  return front;
}

void BXCUserManager::RegisterHelper() {
  helper_ = std::make_unique<brixoios::BXCUserManagerHelper>(weak_from_this());
  const std::shared_ptr<brixo::XmppClient> client = brixo::XmppClient::SharedClient();
  // Remembers the very client used here, so the destructor unregisters from that one even if
  // SharedClient() returns another by then. Without a client the front still works but receives no
  // presence changes.
  client_ = client;
  if (client) client->AddUserStatusHandler(helper_.get());
}

// Asks the director for its front and builds none, so callers who add delegates here share the
// front the director holds.
std::shared_ptr<BXCUserManager> BXCUserManager::defaultManager() {
  const std::shared_ptr<BXCDirector> director = BXCDirector::defaultDirector();
  return director ? director->userManager() : nullptr;
}

void BXCUserManager::addDelegateForPresence(std::shared_ptr<BXCUserManagerDelegate> delegate) {
  delegates_.add(std::move(delegate));
}

void BXCUserManager::removeDelegateForPresence(
    const std::shared_ptr<BXCUserManagerDelegate>& delegate) {
  delegates_.remove(delegate);
}

// Turns one presence change into delegate calls. It works on a fresh wrapper from the cache
// lookup, so the status set below is seen by the delegates but is not written to the cache here.
void BXCUserManager::HandleStatusChange(const std::string& uid, BXCStatusType status) {
  const std::shared_ptr<BXCUser> user = fetchUserFromCacheByUID(uid);
  // A uid that is not cached has no user object to report, so its change is dropped without a
  // call.
  if (!user) return;
  const std::shared_ptr<BXCDirector> director = BXCDirector::defaultDirector();
  const std::shared_ptr<BXCUser> me = director ? director->me() : nullptr;
  // The signed-in user's own changes are not announced to delegates; setUserStatus records an
  // accepted one through RememberMyStatus.
  if (me && user->isEqualToUser(*me)) return;
  // Has to come before the loop: all delegates share this object, and the cached copy may still
  // carry the earlier status.
  user->setStatus(status);
  delegates_.forEach(
      [&](BXCUserManagerDelegate& delegate) { delegate.userStatusChanged(*this, user, status); });
}

// ---- Web operations

void BXCUserManager::checkUsernameIsExist(const std::string& name, ExistsBlock success,
                                          BXCFailureBlock failure) const {
  // `failure` serves twice: WithCore gets it to report a replaced session, and the lambda moves it
  // into the completion when the core is there. The lambda captures the arguments by reference, so
  // it has to run before this method returns; what the core keeps for later must be moved or
  // copied into the completion. The other web operations follow the same pattern.
  WithCore(failure, [&](brixo::UserManager& users) {
    users.CheckUserIsExist(name, ValueCompletion(std::move(success), std::move(failure), kSame));
  });
}

void BXCUserManager::checkEmailOrMobileIsExist(const std::string& emailOrMobile,
                                               ExistsBlock success, BXCFailureBlock failure) const {
  WithCore(failure, [&](brixo::UserManager& users) {
    users.CheckEmailOrMobileIsExist(emailOrMobile,
                                    ValueCompletion(std::move(success), std::move(failure), kSame));
  });
}

void BXCUserManager::addTeamMember(const std::string& name, const std::string& password,
                                   const std::string& emailOrMobile, BXCSuccessBlock success,
                                   BXCFailureBlock failure) const {
  // An operation whose reply carries no value uses BXCCoreCompletion, as there is nothing to
  // convert.
  WithCore(failure, [&](brixo::UserManager& users) {
    users.AddTeamMember(name, password, emailOrMobile,
                        BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}

void BXCUserManager::inviteMembersByEmails(const std::vector<std::string>& emails,
                                           CodeBlock success, BXCFailureBlock failure) const {
  WithCore(failure, [&](brixo::UserManager& users) {
    // The core passes the code before the error text here, which ValueCompletion does not accept,
    // so the reply is handled in place. The code is handed over on success only; a failure carries
    // just the text.
    users.InviteMembersByEmails(BXCObjcAdapter::stringVectorsFromArrayOfNSString(emails),
                                [success = std::move(success), failure = std::move(failure)](
                                    bool ok, long long code, const std::string& error) {
                                  if (!ok) return BXCInvoke(failure, BXCErrorWithNSString(error));
                                  BXCInvoke(success, static_cast<int64_t>(code));
                                });
  });
}

void BXCUserManager::getMyPreference(PreferenceBlock success, BXCFailureBlock failure) const {
  WithCore(failure, [&](brixo::UserManager& users) {
    // The core's unique_ptr is moved into the converter and a wrapper comes out. An accepted reply
    // without a preference still runs `success`, with null.
    users.GetMyPreference(
        ValueCompletion(std::move(success), std::move(failure),
                        [](auto preference) { return PreferenceFrom(preference); }));
  });
}

void BXCUserManager::setShowNotificationPreview(bool show, BXCSuccessBlock success,
                                                BXCFailureBlock failure) const {
  WithCore(failure, [&](brixo::UserManager& users) {
    users.SetShowNotificationPreview(show,
                                     BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}

void BXCUserManager::setPushNotificationSetting(uint64_t setting, BXCSuccessBlock success,
                                                BXCFailureBlock failure) const {
  WithCore(failure, [&](brixo::UserManager& users) {
    users.SetGlobalNotificationType(NotificationType(setting),
                                    BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}

void BXCUserManager::setPushNotificationSetting(uint64_t setting, const std::string& channelID,
                                                BXCSuccessBlock success,
                                                BXCFailureBlock failure) const {
  WithCore(failure, [&](brixo::UserManager& users) {
    // The core takes the channel first and the setting second, the reverse of this method's order.
    users.SetNotificationTypeForChannel(channelID, NotificationType(setting),
                                        BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}

void BXCUserManager::performMenuActionWithServiceID(const std::string& serviceID,
                                                    const std::string& menuID,
                                                    BXCSuccessBlock success,
                                                    BXCFailureBlock failure) const {
  WithCore(failure, [&](brixo::UserManager& users) {
    users.PerformMenuAction(serviceID, menuID,
                            BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}

void BXCUserManager::getUserInfoByUserID(const std::string& userID, UserBlock success,
                                         BXCFailureBlock failure) const {
  WithCore(failure, [&](brixo::UserManager& users) {
    // `success` can receive null when the core reports ok without a user, so callers have to check
    // the pointer.
    users.GetUserInfo(userID, ValueCompletion(std::move(success), std::move(failure),
                                              [](auto user) { return UserFrom(user); }));
  });
}

void BXCUserManager::getUsersList(UsersBlock success, BXCFailureBlock failure) const {
  WithCore(failure, [&](brixo::UserManager& users) {
    // Written out and not built with ValueCompletion because a failure is also logged, before the
    // caller's block runs.
    users.GetTeamMembers([success = std::move(success), failure = std::move(failure)](
                             bool ok, const std::string& error, brixo::UserManager::Users members) {
      if (ok) return BXCInvoke(success, UsersFrom(members));
      BXC_LOG("GET members failed with error %s", error.c_str());
      BXCInvoke(failure, BXCErrorWithNSString(error));
    });
  });
}

void BXCUserManager::getUserByUID(const std::string& uid, UserBlock success,
                                  BXCFailureBlock failure) const {
  WithCore(failure, [&](brixo::UserManager& users) {
    users.GetTeamMemberByUid(uid,
                             [success = std::move(success), failure = std::move(failure)](
                                 bool ok, const std::string& error, std::unique_ptr<User> user) {
                               // As in getUserInfoByUserID, ok with no user gives `success` a null
                               // pointer.
                               if (ok) return BXCInvoke(success, UserFrom(user));
                               BXC_LOG("GET member with UID failed with error %s", error.c_str());
                               BXCInvoke(failure, BXCErrorWithNSString(error));
                             });
  });
}

void BXCUserManager::updateUsersStatus(BXCSuccessBlock success, BXCFailureBlock failure) const {
  WithCore(failure, [&](brixo::UserManager& users) {
    // `success` carries no users, so a caller who wants the new presences has to read the members
    // separately.
    users.GetUsersStatus(BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}

void BXCUserManager::updateUserInfoWithDisplayName(const std::string& displayName,
                                                   const std::string& jobTitle,
                                                   BXCSuccessBlock success,
                                                   BXCFailureBlock failure) const {
  WithCore(failure, [&](brixo::UserManager& users) {
    users.UpdateUserInfo(displayName, jobTitle,
                         BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}

void BXCUserManager::checkPhoneNumberIsBound(const std::string& phoneNumber, ExistsBlock success,
                                             BXCFailureBlock failure) const {
  WithCore(failure, [&](brixo::UserManager& users) {
    users.CheckPhoneNumberIsBound(phoneNumber,
                                  ValueCompletion(std::move(success), std::move(failure), kSame));
  });
}

void BXCUserManager::bindPhoneNumber(const std::string& phoneNumber,
                                     const std::string& securityCode, BXCSuccessBlock success,
                                     BXCFailureBlock failure) const {
  WithCore(failure, [&](brixo::UserManager& users) {
    users.BindPhoneNumber(phoneNumber, securityCode,
                          BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}

void BXCUserManager::uploadAvatar(const std::vector<uint8_t>& image,
                                  const std::string& imageExtension, double size, KeyBlock success,
                                  BXCFailureBlock failure) const {
  WithCore(failure, [&](brixo::UserManager& users) {
    // The core passes the key before the error text. Both are strings, so ValueCompletion would
    // compile here but treat the key as the error and give the error text to `success` as the key.
    users.UploadAvatar(image, imageExtension, size,
                       [success = std::move(success), failure = std::move(failure)](
                           bool ok, const std::string& key, const std::string& error) {
                         if (!ok) return BXCInvoke(failure, BXCErrorWithNSString(error));
                         BXCInvoke(success, key);
                       });
  });
}

void BXCUserManager::setUserStatus(BXCStatusType status, BXCSuccessBlock success,
                                   BXCFailureBlock failure) const {
  WithCore(failure, [&](brixo::UserManager& users) {
    // Captures the session at the time of the request, so an answer that arrives after a change of
    // session is not recorded on the new session's user.
    users.SetMyStatus(status, [director = session(), status, success = std::move(success),
                               failure = std::move(failure)](bool ok) {
      if (!ok) {
        // This reply is a bare bool with no error text, so the message and the code 0 are supplied
        // here.
        return BXCInvoke(failure, BXCError{BXC_ERROR_DOMAIN, 0, "XMPP set my status failed"});
      }
      // Runs before `success`, so a block that reads the signed-in user from the director already
      // finds the accepted status.
      RememberMyStatus(director, status);
      BXCInvoke(success);
    });
  });
}

void BXCUserManager::getMenusByUserID(const std::string& userID, MenusBlock success,
                                      BXCFailureBlock failure) const {
  WithCore(failure, [&](brixo::UserManager& users) {
    users.GetRobotMenus(userID, ValueCompletion(std::move(success), std::move(failure),
                                                [](auto menus) { return MenusFrom(menus); }));
  });
}

// ---- The cache

void BXCUserManager::saveUserListToCache(const Users& users) const {
  WithCore([&](brixo::UserManager& core) {
    // Read once before the loop, so all users of one call are stored with the same time.
    const long now = static_cast<long>(brixo::Clock::NowSeconds());
    // Each entry is dereferenced unchecked, so the list must hold no null pointers.
    for (const auto& user : users) core.InsertUserToCache(user->coreUser(), now);
  });
}

BXCUserManager::Users BXCUserManager::fetchUsersFromCache() const {
  // The wrappers are copies: changing one leaves the cache as it was until it is passed to
  // updateUserInCache.
  return WithCore([&](brixo::UserManager& core) { return UsersFrom(core.FetchUsersFromCache()); });
}

BXCUserManager::Users BXCUserManager::fetchUsersFromCacheByUIDs(
    const std::vector<std::string>& uids) const {
  // The result can be shorter than `uids`, so match users by their uid and not by position.
  return WithCore(
      [&](brixo::UserManager& core) { return UsersFrom(core.FetchUsersFromCacheByUids(uids)); });
}

BXCUserManager::UserChanges BXCUserManager::fetchUsersChangedSinceFromCache(
    const ReadMark& since) const {
  // Translates the reader's mark into the core's form and the answer back. A reader that passes
  // series 7, generation 12 and gets `upTo` 7 and 15 passes 7 and 15 next time, and so receives
  // only what was written after that.
  return WithCore([&](brixo::UserManager& core) {
    brixo::UserManager::Changes read =
        core.FetchUsersChangedSince({since.series, since.generation});
    // Filled by position, so the order has to follow the fields of UserChanges: since, upTo,
    // whole, users, gone. `since` is taken from the core's answer and not from the argument, and
    // `read` is left non-const so that `gone` can be moved out.
    return UserChanges{{read.since.series, read.since.generation},
                       {read.up_to.series, read.up_to.generation},
                       read.whole,
                       UsersFrom(read.users),
                       std::move(read.gone)};
  });
}

BXCUserManager::Users BXCUserManager::fetchUsersFromCacheByState(uint64_t state) const {
  return WithCore([&](brixo::UserManager& core) {
    return UsersFrom(core.FetchUsersFromCache(static_cast<User::State>(BXCLowInt32(state))));
  });
}

BXCUserManager::Users BXCUserManager::fetchUsersFromCacheByIncludingMe(bool includingMe,
                                                                       bool includingBots,
                                                                       bool includingTolvi) const {
  // State 0 asks for no filter by state, so this overload returns members of every state; 1 would
  // keep the active ones.
  return fetchUsersFromCacheByIncludingMe(includingMe, includingBots, includingTolvi, 0);
}

BXCUserManager::Users BXCUserManager::fetchUsersFromCacheByIncludingMe(bool includingMe,
                                                                       bool includingBots,
                                                                       bool includingTolvi,
                                                                       uint64_t state) const {
  return WithCore([&](brixo::UserManager& core) {
    // The three flags are all bool, so swapping two of them would compile and silently filter the
    // wrong members.
    return UsersFrom(core.FetchUsersFromCache(includingMe, includingBots, includingTolvi,
                                              static_cast<User::State>(BXCLowInt32(state))));
  });
}

// Every call builds a new wrapper, which lets HandleStatusChange set a status on it without
// altering what others hold. Null means either that the uid is not cached or that the session is
// gone.
std::shared_ptr<BXCUser> BXCUserManager::fetchUserFromCacheByUID(const std::string& uid) const {
  return WithCore(
      [&](brixo::UserManager& core) { return UserFrom(core.FetchUserFromCacheByUid(uid)); });
}

void BXCUserManager::updateUserInCache(const BXCUser& user) const {
  // The way to change a member who is already cached, since saveUserListToCache leaves existing
  // rows alone. The current time goes along with the new values.
  WithCore([&](brixo::UserManager& core) {
    core.UpdateUserInCache(user.coreUser(), static_cast<long>(brixo::Clock::NowSeconds()));
  });
}

void BXCUserManager::savePreferenceToCache(const BXCPreference& preference) const {
  // Returns nothing, so a caller is not told when the session has been replaced and nothing was
  // saved.
  WithCore(
      [&](brixo::UserManager& core) { core.SavePreferenceToCache(preference.corePreference()); });
}

std::shared_ptr<BXCPreference> BXCUserManager::fetchMyPreferenceFromCache() const {
  // Null covers both no cached preference and a replaced session; getMyPreference is the call that
  // asks the server.
  return WithCore(
      [&](brixo::UserManager& core) { return PreferenceFrom(core.FetchMyPreferenceFromCache()); });
}

BXCUserManager::Menus BXCUserManager::fetchMenusFromCacheByUID(const std::string& uid) const {
  // Reads cached menus only, and an empty list does not tell whether the robot has none or they
  // were not cached; getMenusByUserID asks the server.
  return WithCore(
      [&](brixo::UserManager& core) { return MenusFrom(core.FetchMenusFromCacheByUid(uid)); });
}
