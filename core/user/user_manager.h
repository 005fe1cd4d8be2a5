#ifndef BRIXO_CORE_USER_USER_MANAGER_H_
#define BRIXO_CORE_USER_USER_MANAGER_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/api/web_api.h"
#include "core/director/object_manager.h"
#include "core/sql/table.h"
#include "core/user/member_journal.h"
#include "core/user/menu.h"
#include "core/user/preference.h"
#include "core/user/user.h"

namespace brixo {

class UserStatusHandler;

// The team's people: members in "contacts", the own notification
// preferences in "userPreferences" and robot menus in "menus".
// Every cache operation takes the director's database mutex, except the
// Unsafe ones, which only run inside a batch that holds it. An SQLite
// failure is logged and ends the operation with false, null or empty.
class UserManager : public ObjectManager {
 public:
  using Users = std::vector<std::unique_ptr<User>>;
  using Completion = std::function<void(bool ok, const std::string& error)>;
  using UsersCompletion = std::function<void(bool ok, const std::string& error, Users users)>;
  using StatusCompletion = std::function<void(bool ok)>;

  explicit UserManager(Director* director);
  ~UserManager() override;

  // The current director's user manager.
  static UserManager* DefaultManager();

  // Creates the missing tables; throws sql::Exception when SQLite fails.
  bool InitOrDie();

  bool UpdateTimestamp(long timestamp) const override;
  long LastTimestamp() const override;

  // ---- Users. Single-row writes store `timestamp` when they succeed.
  bool SaveUserToCache(const User& user, long timestamp) const;
  // Leaves an existing row of that uid as it is.
  bool InsertUserToCache(const User& user, long timestamp) const;
  bool UpdateUserInCache(const User& user, long timestamp) const;
  bool DeleteUserFromCacheByUid(const std::string& uid, long timestamp) const;
  bool DeleteUserInCache(const User& user, long timestamp) const;
  bool DeleteAllUserFromCache(long timestamp) const;
  // One transaction; also rewrites the support robot's row. The batch writes
  // give false when rolled back.
  bool SaveUsersToCache(const Users& users, long timestamp) const;
  // Several lists in one transaction, the robot once.
  bool SaveUserListsToCache(const std::vector<const Users*>& lists, long timestamp) const;
  bool UnsafeSaveUserToCache(const User& user) const;

  Users FetchUsersFromCache() const;
  // Where a reader of the members stands: a journal's series and a
  // generation of it. The default stands nowhere.
  struct Mark {
    uint64_t series = 0;
    uint64_t generation = 0;

    bool operator==(const Mark& other) const = default;
  };
  // The rows written since a reader's mark: those there now in `users`,
  // the uids without a row in `gone`. `whole` when the mark is of another
  // session or too old: `users` then holds every row and what the reader
  // held goes. `up_to` is where the reader stands once it took them.
  struct Changes {
    Mark since;
    Mark up_to;
    bool whole = false;
    Users users;
    std::vector<std::string> gone;
  };
  Changes FetchUsersChangedSince(const Mark& since) const;
  // The rows of these uids, in the table's order; a uid without one adds nothing.
  Users FetchUsersFromCacheByUids(const std::vector<std::string>& uids) const;
  // State 0 reads every state. Leaving bots out leaves the robot out too.
  Users FetchUsersFromCache(bool including_me, bool including_bots, bool including_robot,
                            User::State state) const;
  Users FetchUsersFromCache(User::State state) const;
  std::unique_ptr<User> FetchUserFromCacheByUid(const std::string& uid) const;
  // Active users who are not the channel's members, robot left out, in
  // the order of the active users.
  Users FetchInviteesFromCacheByChannel(const std::string& channel_id) const;

  // Presence of cached users only; a uid without a row adds nothing.
  bool UpdateUsersStatusInCache(const std::map<std::string, User::Status>& statuses) const;
  bool UnsafeUpdateUserStatusInCache(const std::string& uid, User::Status status) const;

  // ---- Preferences.
  void SavePreferenceToCache(const Preference& preference) const;
  std::unique_ptr<Preference> FetchMyPreferenceFromCache() const;
  // A stored text that is not JSON reads as the defaults.
  std::unique_ptr<Preference> FetchPreferenceFromCacheByUid(const std::string& uid) const;
  void DeleteAllPreferencesFromCache() const;

  // ---- Robot menus.
  bool SaveMenusToCache(const std::vector<Menu>& menus) const;
  bool UnsafeSaveMenuToCache(const Menu& menu) const;
  // In the table's natural order, not by position.
  std::vector<Menu> FetchMenusFromCacheByUid(const std::string& robot_uid) const;
  void DeleteMenusFromCacheByUid(const std::string& robot_uid) const;
  void DeleteAllMenus() const;

  // ---- Web operations. Completions run on the main queue. One that
  // arrives after another session became current does no cache work and
  // reports (false, "session replaced").
  void GetUserInfo(const std::string& uid, WebApi::UserCompletion completion) const;
  // Replaces the robot's cached menus as a whole.
  void GetRobotMenus(const std::string& robot_uid, WebApi::MenusCompletion completion) const;
  // Saves the new and updated members, removes the deleted ones and answers
  // with every cached user, on failure too.
  void GetTeamMembers(UsersCompletion completion) const;
  void GetTeamMemberByUid(std::string uid, WebApi::UserCompletion completion) const;
  void UpdateUserInfo(const std::string& display_name, const std::string& job_title,
                      Completion completion) const;
  void GetUsersStatus(Completion completion) const;
  void CheckPhoneNumberIsBound(const std::string& phone, WebApi::ExistsCompletion completion) const;
  void BindPhoneNumber(const std::string& phone, const std::string& security_code,
                       Completion completion) const;
  // Uploads the picture, then makes it the own avatar.
  void UploadAvatar(const std::vector<uint8_t>& image, const std::string& extension, double size,
                    WebApi::AvatarUploadCompletion completion) const;
  void CheckUserIsExist(const std::string& username, WebApi::ExistsCompletion completion) const;
  void CheckEmailOrMobileIsExist(const std::string& email_or_mobile,
                                 WebApi::ExistsCompletion completion) const;
  void AddTeamMember(const std::string& username, const std::string& password,
                     const std::string& email_or_mobile, Completion completion) const;
  void InviteMembersByEmails(const std::vector<std::string>& emails,
                             WebApi::InviteCompletion completion) const;
  void GetMyPreference(WebApi::PreferenceCompletion completion) const;
  void SetShowNotificationPreview(bool show_preview, Completion completion) const;
  void SetGlobalNotificationType(Preference::PushNotificationType type,
                                 Completion completion) const;
  void SetNotificationTypeForChannel(const std::string& channel_id,
                                     Preference::PushNotificationType type,
                                     Completion completion) const;
  void PerformMenuAction(const std::string& service_id, const std::string& menu_id,
                         Completion completion) const;

  // ---- Own presence and presence listeners, through the process-wide XMPP
  // client. The completion runs on the main queue: true once the server
  // echoed the presence, false after the client's time-out. Handlers stay
  // owned by the caller and are called on the XMPP receive thread.
  void SetMyStatus(User::Status status, StatusCompletion completion) const;
  void AddUserStatusHandler(UserStatusHandler* handler) const;
  void RemoveUserStatusHandler(UserStatusHandler* handler) const;

 private:
  // Changes the signed-in user's row when it is cached.
  void UpdateMyRow(const std::function<void(User*)>& change) const;
  // Changes the own preference, starting from the defaults when none is cached.
  void UpdateMyPreference(const std::function<void(Preference*)>& change) const;
  Users ReadUsers(const std::string& condition) const;
  // Appends the rows read; false when SQLite failed. Take ScopedLock() first.
  bool ReadUsersInto(const std::string& condition, const std::string& order, Users* users) const;
  // Each slice under the lock. False when SQLite failed.
  bool ReadUsersByUids(const std::vector<std::string>& uids, Users* users) const;
  bool ReadEveryUser(Users* users) const;
  sql::Record RecordByUser(const User& user) const;
  sql::Record RecordByPreference(const Preference& preference) const;
  sql::Record RecordByMenu(const Menu& menu) const;
  static std::unique_ptr<User> UserFromRecord(const sql::Record& record);
  static std::unique_ptr<Preference> PreferenceFromRecord(const sql::Record& record);
  static Menu MenuFromRecord(const sql::Record& record);
  std::string MyUid() const;

  std::unique_ptr<sql::Table> contacts_table_;
  // The members' rows written by this session, under the database lock.
  mutable MemberJournal journal_;
  std::unique_ptr<sql::Table> preferences_table_;
  std::unique_ptr<sql::Table> menus_table_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_USER_USER_MANAGER_H_
