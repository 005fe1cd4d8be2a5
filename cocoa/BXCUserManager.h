#ifndef BRIXO_COCOA_BXC_USER_MANAGER_H_
#define BRIXO_COCOA_BXC_USER_MANAGER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cocoa/BXCManagerFront.h"
#include "cocoa/BXCNetworkingObject.h"
#include "cocoa/BXCTypes.h"
#include "cocoa/BXCUser.h"

namespace brixo {
class Director;
class UserManager;
class XmppClient;
}  // namespace brixo

namespace brixoios {
class BXCUserManagerHelper;
}

class BXCMenu;
class BXCPreference;
class BXCUserManager;

class BXCUserManagerDelegate {
 public:
  virtual ~BXCUserManagerDelegate() = default;

  // userManager:user:statusChanged: on the main thread; every delegate gets
  // the same user object, carrying the new status.
  virtual void userStatusChanged(BXCUserManager& /*manager*/, std::shared_ptr<BXCUser> /*user*/,
                                 BXCStatusType /*status*/) {}
};

// The users front of one session: members, the own profile, presence,
// notification preferences and robot menus. Main thread. Once its session
// is replaced, operations fail with "NOT_FOUND" and reads are empty.
class BXCUserManager : public BXCNetworkingObject,
                       public BXCManagerFront<brixo::UserManager>,
                       public std::enable_shared_from_this<BXCUserManager> {
 public:
  using Users = std::vector<std::shared_ptr<BXCUser>>;
  using Menus = std::vector<std::shared_ptr<BXCMenu>>;
  using ExistsBlock = std::function<void(bool exists)>;
  using CodeBlock = std::function<void(int64_t code)>;
  using PreferenceBlock = std::function<void(std::shared_ptr<BXCPreference> preference)>;
  using UserBlock = std::function<void(std::shared_ptr<BXCUser> user)>;
  using UsersBlock = std::function<void(Users users)>;
  using KeyBlock = std::function<void(const std::string& key)>;
  using MenusBlock = std::function<void(Menus menus)>;

  // init: stops the process unless a session is installed.
  static std::shared_ptr<BXCUserManager> create();
  // The front of the installed session; null without one.
  static std::shared_ptr<BXCUserManager> defaultManager();

  ~BXCUserManager() override;
  BXCUserManager(const BXCUserManager&) = delete;
  BXCUserManager& operator=(const BXCUserManager&) = delete;

  // addDelegateForPresence:
  void addDelegateForPresence(std::shared_ptr<BXCUserManagerDelegate> delegate);
  // removeDelegateForPresence:
  void removeDelegateForPresence(const std::shared_ptr<BXCUserManagerDelegate>& delegate);

  // ---- Web operations; callbacks run on the main thread and a failure
  // carries the core's text (code 200).

  // checkUsernameIsExist:success:failure:
  void checkUsernameIsExist(const std::string& name, ExistsBlock success,
                            BXCFailureBlock failure) const;
  // checkEmailOrMobileIsExist:success:failure:
  void checkEmailOrMobileIsExist(const std::string& emailOrMobile, ExistsBlock success,
                                 BXCFailureBlock failure) const;
  // addTeamMember:password:emailOrMobile:success:failure:
  void addTeamMember(const std::string& name, const std::string& password,
                     const std::string& emailOrMobile, BXCSuccessBlock success,
                     BXCFailureBlock failure) const;
  // inviteMembersByEmails:success:failure: success gets the reply code.
  void inviteMembersByEmails(const std::vector<std::string>& emails, CodeBlock success,
                             BXCFailureBlock failure) const;
  // getMyPreferenceSuccess:failure:
  void getMyPreference(PreferenceBlock success, BXCFailureBlock failure) const;
  // setShowNotificationPreview:success:failure:
  void setShowNotificationPreview(bool show, BXCSuccessBlock success,
                                  BXCFailureBlock failure) const;
  // setPushNotificationSetting:success:failure:
  void setPushNotificationSetting(uint64_t setting, BXCSuccessBlock success,
                                  BXCFailureBlock failure) const;
  // setPushNotificationSetting:forChannel:success:failure:
  void setPushNotificationSetting(uint64_t setting, const std::string& channelID,
                                  BXCSuccessBlock success, BXCFailureBlock failure) const;
  // performMenuActionWithServiceID:MenuID:success:failure:
  void performMenuActionWithServiceID(const std::string& serviceID, const std::string& menuID,
                                      BXCSuccessBlock success, BXCFailureBlock failure) const;
  // getUserInfoByUserID:success:failure:
  void getUserInfoByUserID(const std::string& userID, UserBlock success,
                           BXCFailureBlock failure) const;
  // getUsersListSuccess:failure: the members in the server's order.
  void getUsersList(UsersBlock success, BXCFailureBlock failure) const;
  // getUserByUID:success:failure:
  void getUserByUID(const std::string& uid, UserBlock success, BXCFailureBlock failure) const;
  // updateUsersStatusSuccess:failure: the presence of every cached member.
  void updateUsersStatus(BXCSuccessBlock success, BXCFailureBlock failure) const;
  // updateUserInfoWithDisplayName:jobTitle:success:failure:
  void updateUserInfoWithDisplayName(const std::string& displayName, const std::string& jobTitle,
                                     BXCSuccessBlock success, BXCFailureBlock failure) const;
  // checkPhoneNumberIsBound:success:failure:
  void checkPhoneNumberIsBound(const std::string& phoneNumber, ExistsBlock success,
                               BXCFailureBlock failure) const;
  // bindPhoneNumber:securityCode:success:failure:
  void bindPhoneNumber(const std::string& phoneNumber, const std::string& securityCode,
                       BXCSuccessBlock success, BXCFailureBlock failure) const;
  // uploadAvatar:imageExtension:size:success:failure: success gets the avatar key.
  void uploadAvatar(const std::vector<uint8_t>& image, const std::string& imageExtension,
                    double size, KeyBlock success, BXCFailureBlock failure) const;
  // setUserStatus:success:failure: succeeds when the server echoes the own
  // presence within the XMPP client's time-out.
  void setUserStatus(BXCStatusType status, BXCSuccessBlock success, BXCFailureBlock failure) const;
  // getMenusByUserID:success:failure: in the server's order.
  void getMenusByUserID(const std::string& userID, MenusBlock success,
                        BXCFailureBlock failure) const;

  // ---- The cache, on the caller's thread.

  // saveUserListToCache: users already cached keep their rows.
  void saveUserListToCache(const Users& users) const;
  Users fetchUsersFromCache() const;
  // fetchUsersFromCacheByState: state 0 reads every state.
  Users fetchUsersFromCacheByState(uint64_t state) const;
  // fetchUsersFromCacheByIncludingMe:includingBots:includingTolvi:
  Users fetchUsersFromCacheByIncludingMe(bool includingMe, bool includingBots,
                                         bool includingTolvi) const;
  // fetchUsersFromCacheByIncludingMe:includingBots:includingTolvi:state:
  Users fetchUsersFromCacheByIncludingMe(bool includingMe, bool includingBots, bool includingTolvi,
                                         uint64_t state) const;
  // fetchUserFromCacheByUID: null when not cached.
  std::shared_ptr<BXCUser> fetchUserFromCacheByUID(const std::string& uid) const;
  // The members of these uids; a uid not cached adds nothing.
  Users fetchUsersFromCacheByUIDs(const std::vector<std::string>& uids) const;

  // Where a reader of the members stands: a series (one per session) and a
  // generation of it. The default stands nowhere.
  struct ReadMark {
    uint64_t series = 0;
    uint64_t generation = 0;

    bool operator==(const ReadMark& other) const = default;
  };
  // The members written since a reader's mark: those cached now in `users`,
  // the uids no longer cached in `gone`. When the mark is of another session
  // or too old, `whole`: `users` holds every member and what the reader held
  // goes. The reader stands at `upTo` once it took them.
  struct UserChanges {
    ReadMark since;
    ReadMark upTo;
    bool whole = false;
    Users users;
    std::vector<std::string> gone;
  };
  UserChanges fetchUsersChangedSinceFromCache(const ReadMark& since) const;
  // updateUserInCache:
  void updateUserInCache(const BXCUser& user) const;
  // savePreferenceToCache:
  void savePreferenceToCache(const BXCPreference& preference) const;
  // Null when none is cached.
  std::shared_ptr<BXCPreference> fetchMyPreferenceFromCache() const;
  // fetchMenusFromCacheByUID:
  Menus fetchMenusFromCacheByUID(const std::string& uid) const;

 private:
  friend class brixoios::BXCUserManagerHelper;

  explicit BXCUserManager(std::weak_ptr<brixo::Director> core);
  void RegisterHelper();
  // Presence of `uid`, on the main queue.
  void HandleStatusChange(const std::string& uid, BXCStatusType status);

  BXCDelegateSet<BXCUserManagerDelegate> delegates_;
  std::unique_ptr<brixoios::BXCUserManagerHelper> helper_;
  // The client the helper is registered with.
  std::weak_ptr<brixo::XmppClient> client_;
};

#endif  // BRIXO_COCOA_BXC_USER_MANAGER_H_
