/*
 * Keeps a local copy of the team in three SQLite tables, for contacts, preferences and menus, and
 * brings it up to date from the server. InitOrDie has to run first, as it makes the table objects
 * that the rest works on. A server call that stores its answer here remembers the session it
 * started in, stores nothing if that session was replaced, and otherwise writes the cache before
 * it runs the completion. Writers of contacts also mark the uids they touch in journal_, from
 * which FetchUsersChangedSince works out what a reader has yet to see.
 */
#include "core/user/user_manager.h"

#include <algorithm>
#include <optional>
#include <set>

#include "core/channel/channel_manager.h"
#include "core/chat/message_kinds.h"
#include "core/director/director.h"
#include "core/utils/check.h"
#include "core/utils/clock.h"
#include "core/utils/commons.h"
#include "core/xmpp/xmpp_client.h"

namespace brixo {
namespace {

// Shared by UpdateTimestamp and LastTimestamp; a new text here would leave behind the time saved
// under the old one.
const char kUserTimestampKey[] = "user_last_time_stamp";
// Rows in one statement, and one hold of the lock, of a read of members.
constexpr size_t kUsersPerSlice = 500;

const char kContactsTbName[] = "contacts";
const char kPreferencesTbName[] = "userPreferences";
const char kMenusTbName[] = "menus";

// The definitions, the record builders and the readers share these names, so a column is renamed
// in one place. The exception is the UPDATE in UnsafeUpdateUserStatusInCache, which spells out its
// table and status column.
const char kUserId[] = "userID";
const char kUsername[] = "username";
const char kDisplayName[] = "displayName";
const char kEmail[] = "email";
// Holds the avatar, which UploadAvatar sets to the key of the uploaded image.
const char kHeaderUrl[] = "headerURL";
const char kStatus[] = "status";
const char kState[] = "state";
const char kRole[] = "role";
const char kDeleted[] = "deleted";
const char kPhoneNumber[] = "phoneNumber";
const char kDepartment[] = "department";
const char kJobTitle[] = "jobTitle";
const char kPreferenceJson[] = "preferenceJson";
const char kMenuId[] = "menuId";
const char kMenuName[] = "menuName";
const char kMenuResponseType[] = "menuResponseType";
const char kMenuPosition[] = "menuPosition";
const char kMenuParentId[] = "menuParentId";
const char kMenuUrl[] = "menuUrl";
// The robot that owns the menu. Menus are fetched and deleted by this column, not by the service.
const char kMenuUid[] = "uid";
const char kMenuServiceId[] = "serviceId";

// The kUseEnd entry closes the list and has to stay last, since the array is passed on without its
// length. The uid is the primary key, so a member has one row and saving again replaces it.
const sql::Field definition_contacts[] = {
    sql::Field(kUserId, sql::kTypeText, sql::kFlagPrimaryKey),
    sql::Field(kUsername, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kDisplayName, sql::kTypeText),
    sql::Field(kEmail, sql::kTypeText),
    sql::Field(kHeaderUrl, sql::kTypeText),
    sql::Field(kStatus, sql::kTypeInteger),
    sql::Field(kState, sql::kTypeInteger),
    sql::Field(kRole, sql::kTypeInteger),
    sql::Field(kDeleted, sql::kTypeBool),
    sql::Field(kPhoneNumber, sql::kTypeText),
    sql::Field(kDepartment, sql::kTypeText),
    sql::Field(kJobTitle, sql::kTypeText),
    sql::Field(sql::kUseEnd),
};

// The whole preference sits in one JSON text, so a new setting needs no new column.
const sql::Field definition_preference[] = {
    sql::Field(kUserId, sql::kTypeText, sql::kFlagPrimaryKey),
    sql::Field(kPreferenceJson, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(sql::kUseEnd),
};

// Keyed by menu id alone, not by robot and id: a menu saved with an id already in the table takes
// over that row.
const sql::Field definition_menu[] = {
    sql::Field(kMenuId, sql::kTypeText, sql::kFlagPrimaryKey),
    sql::Field(kMenuName, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kMenuResponseType, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(kMenuPosition, sql::kTypeInteger, sql::kFlagNotNull),
    sql::Field(kMenuParentId, sql::kTypeText),
    sql::Field(kMenuUrl, sql::kTypeText),
    sql::Field(kMenuUid, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(kMenuServiceId, sql::kTypeText, sql::kFlagNotNull),
    sql::Field(sql::kUseEnd),
};

// Every text goes in as a literal: uids come from the server and from peers.
std::string IsNot(const char* column, const std::string& id) {
  // The inner parentheses make a std::string first; column + "!=" would add two pointers and not
  // compile.
  return column + ("!=" + sql::lit(id));
}
// For plain numbers, which need no quoting: IsNot(kRole, User::kRoleBot) gives role!=5.
std::string IsNot(const char* column, int64_t number) {
  return column + ("!=" + std::to_string(number));
}

// What a reader takes when a read failed: it stays where it stands.
UserManager::Changes NothingSince(const UserManager::Mark& since) {
  UserManager::Changes nothing;
  // With up_to equal to since, the next call asks for the same span again and no change is
  // skipped.
  nothing.since = nothing.up_to = since;
  return nothing;
}

// The first condition gets no AND in front, so callers can add theirs in any combination without
// knowing which comes first.
void AppendCondition(std::string* conditions, const std::string& condition) {
  if (!conditions->empty()) *conditions += " AND ";
  *conditions += condition;
}

}  // namespace

UserManager::UserManager(Director* director) : ObjectManager(director) {}

UserManager::~UserManager() = default;

// Null when there is no default director.
UserManager* UserManager::DefaultManager() {
  Director* director = Director::DefaultDirector();
  return director ? director->user_manager() : nullptr;
}

// Stops at the first step that fails and returns false, so later tables may not exist then. The
// Table objects are made before anything is created in the database, because CreateTableIfMissing
// works through them and the record builders take their fields from them.
bool UserManager::InitOrDie() {
  sqlite3* handle = MainDatabaseHandler();
  if (!handle) return false;
  contacts_table_ = std::make_unique<sql::Table>(handle, kContactsTbName, definition_contacts);
  preferences_table_ =
      std::make_unique<sql::Table>(handle, kPreferencesTbName, definition_preference);
  menus_table_ = std::make_unique<sql::Table>(handle, kMenusTbName, definition_menu);
  bool success = CreateTableIfMissing(contacts_table_.get(), "uid_idx", kUserId);
  if (!BRIXO_CHECK(success)) return false;
  success = CreateTableIfMissing(preferences_table_.get(), "uid_idx", kUserId);
  if (!BRIXO_CHECK(success)) return false;
  success = CreateTableIfMissing(menus_table_.get(), "menu_idx", kMenuId);
  return BRIXO_CHECK(success);
}

bool UserManager::UpdateTimestamp(long timestamp) const {
  return UpdateTimestampForKey(timestamp, kUserTimestampKey);
}

long UserManager::LastTimestamp() const { return LastTimestampForKey(kUserTimestampKey); }

// Empty when the director has no current user. The local shared_ptr keeps that user alive while
// its uid is copied.
std::string UserManager::MyUid() const {
  const std::shared_ptr<const User> me = director()->me();
  return me ? me->uid() : std::string();
}

sql::Record UserManager::RecordByUser(const User& user) const {
  sql::Record record(contacts_table_->fields());
  record.setString(kUserId, user.uid());
  record.setString(kUsername, user.username());
  record.setString(kDisplayName, user.display_name());
  record.setString(kEmail, user.email());
  record.setString(kHeaderUrl, user.avatar());
  // Status is a scoped enum and needs WireNumber, while state and role below convert to integers
  // by themselves.
  record.setInteger(kStatus, WireNumber(user.status()));
  record.setInteger(kState, user.state());
  record.setInteger(kRole, user.role());
  record.setBool(kDeleted, user.deleted());
  record.setString(kPhoneNumber, user.mobile());
  record.setString(kDepartment, user.department());
  record.setString(kJobTitle, user.job_title());
  return record;
}

// Reverses RecordByUser. The strings behind c_str() are temporaries that live until make_unique
// returns, which is long enough, as User keeps std::string fields. Role and state are cast
// unchecked, so a number with no enumerator is kept as it is. A missing deleted value counts as
// not deleted. The constructor takes job title before department, the reverse of the column order;
// both are strings, so a swap would still compile.
std::unique_ptr<User> UserManager::UserFromRecord(const sql::Record& record) {
  const sql::Value* deleted = record.getValue(kDeleted);
  return std::make_unique<User>(
      ColumnText(record, kUserId), ColumnText(record, kUsername), ColumnText(record, kDisplayName),
      ColumnText(record, kEmail).c_str(), ColumnText(record, kHeaderUrl).c_str(),
      static_cast<User::Role>(ColumnInteger(record, kRole)),
      static_cast<User::State>(ColumnInteger(record, kState)), deleted && deleted->asBool(),
      ColumnText(record, kPhoneNumber), ColumnText(record, kJobTitle),
      ColumnText(record, kDepartment), FromWire<User::Status>(ColumnInteger(record, kStatus)));
}

sql::Record UserManager::RecordByPreference(const Preference& preference) const {
  sql::Record record(preferences_table_->fields());
  record.setString(kUserId, preference.uid());
  record.setString(kPreferenceJson, preference.ToJson());
  return record;
}

// Rebuilds the object from the JSON column alone; the uid column serves to find the row. Without a
// JSON value the result is a default Preference, not null.
std::unique_ptr<Preference> UserManager::PreferenceFromRecord(const sql::Record& record) {
  auto preference = std::make_unique<Preference>();
  if (const sql::Value* json = record.getValue(kPreferenceJson)) {
    // Text that is not JSON leaves the defaults in place.
    preference->InitWithJsonOrDie(json->asString());
  }
  return preference;
}

sql::Record UserManager::RecordByMenu(const Menu& menu) const {
  sql::Record record(menus_table_->fields());
  record.setString(kMenuId, menu.id());
  record.setString(kMenuName, menu.name());
  record.setInteger(kMenuResponseType, menu.response_type());
  record.setInteger(kMenuPosition, menu.position());
  record.setString(kMenuParentId, menu.parent_id());
  record.setString(kMenuUrl, menu.url());
  record.setString(kMenuUid, menu.owner_uid());
  record.setString(kMenuServiceId, menu.service_id());
  return record;
}

// Reverses RecordByMenu. Response type and position come back from their integer columns by cast,
// with no range check.
Menu UserManager::MenuFromRecord(const sql::Record& record) {
  return Menu(ColumnText(record, kMenuId), ColumnText(record, kMenuName),
              static_cast<Menu::ResponseType>(ColumnInteger(record, kMenuResponseType)),
              static_cast<uint32_t>(ColumnInteger(record, kMenuPosition)),
              ColumnText(record, kMenuParentId), ColumnText(record, kMenuUrl),
              ColumnText(record, kMenuUid), ColumnText(record, kMenuServiceId));
}

// Replaces the whole row, so blank fields in user overwrite stored ones. The uid is marked in the
// journal before the write is tried: if the write fails, a reader at worst reads an unchanged row
// again, while marking afterwards could leave a change unseen.
bool UserManager::SaveUserToCache(const User& user, long timestamp) const {
  return WriteThenStamp("SaveUserToCache", timestamp, [&] {
    journal_.Changed(user.uid());
    const sql::Record record = RecordByUser(user);
    return contacts_table_->addOrReplaceRecord(&record);
  });
}

// Leaves an existing row as it is. The uid is marked in the journal all the same, which costs the
// next reader one extra row and nothing more.
bool UserManager::InsertUserToCache(const User& user, long timestamp) const {
  return WriteThenStamp("InsertUserToCache", timestamp, [&] {
    journal_.Changed(user.uid());
    const sql::Record record = RecordByUser(user);
    return contacts_table_->addRecordIfNotExists(&record, kUserId, user.uid());
  });
}

// The record carries the full set of columns, so user should come from a fresh read, as in
// UpdateMyRow, and not be built from the few fields that changed.
bool UserManager::UpdateUserInCache(const User& user, long timestamp) const {
  return WriteThenStamp("UpdateUserInCache", timestamp, [&] {
    journal_.Changed(user.uid());
    const sql::Record record = RecordByUser(user);
    return contacts_table_->updateRecord(&record, Equals(kUserId, user.uid()));
  });
}

// A deleted uid is marked just like a changed one. FetchUsersChangedSince then finds it in the
// journal but not in the table, and so reports it as gone.
bool UserManager::DeleteUserFromCacheByUid(const std::string& uid, long timestamp) const {
  return WriteThenStamp("DeleteUserFromCacheByUid", timestamp, [&] {
    journal_.Changed(uid);
    return contacts_table_->deleteRecords(Equals(kUserId, uid));
  });
}

bool UserManager::DeleteUserInCache(const User& user, long timestamp) const {
  return DeleteUserFromCacheByUid(user.uid(), timestamp);
}

bool UserManager::DeleteAllUserFromCache(long timestamp) const {
  return WriteThenStamp("DeleteAllUserFromCache", timestamp, [&] {
    // The uids about to go are not known here, so the whole table is marked instead of single
    // users.
    journal_.ChangedAll();
    return contacts_table_->deleteRecords("");
  });
}

bool UserManager::SaveUsersToCache(const Users& users, long timestamp) const {
  return SaveUserListsToCache({&users}, timestamp);
}

// The lists share one lock and one transaction that is committed once, so a reader that waits for
// the lock does not see half a team. A uid found twice keeps its later version, since each save
// replaces the row. Neither the list pointers nor the users in them may be null.
bool UserManager::SaveUserListsToCache(const std::vector<const Users*>& lists,
                                       long timestamp) const {
  return Guarded("SaveUsersToCache", false, [&] {
    const auto lock = ScopedLock();
    ScopedTransaction transaction = Transaction();
    for (const Users* users : lists) {
      for (const auto& user : *users) UnsafeSaveUserToCache(*user);
    }
    // The robot is never listed by the server, yet always shown.
    UnsafeSaveUserToCache(*User::TolVi());
    return CommitStamped(transaction, timestamp);
  });
}

// Takes no lock and opens no transaction. The caller holds both, which lets many users go in under
// one commit.
bool UserManager::UnsafeSaveUserToCache(const User& user) const {
  journal_.Changed(user.uid());
  const sql::Record record = RecordByUser(user);
  return contacts_table_->addOrReplaceRecord(&record);
}

UserManager::Users UserManager::ReadUsers(const std::string& condition) const {
  return ReadRows("FetchUsersFromCache", contacts_table_.get(), condition, &UserFromRecord);
}

UserManager::Users UserManager::FetchUsersFromCache() const { return ReadUsers(""); }

// Each false flag, and a nonzero state, adds one condition. With only including_bots false and
// state kStateActive, the query asks for role!=5 and a state equal to 1. State 0 has no enumerator
// and means any state. Bots and the support robot are separate filters, one by role and the other
// by uid, so leaving out the robot for certain takes including_robot false.
UserManager::Users UserManager::FetchUsersFromCache(bool including_me, bool including_bots,
                                                    bool including_robot, User::State state) const {
  std::string conditions;
  if (!including_me) AppendCondition(&conditions, IsNot(kUserId, MyUid()));
  if (!including_bots) AppendCondition(&conditions, IsNot(kRole, User::kRoleBot));
  if (!including_robot) AppendCondition(&conditions, IsNot(kUserId, ROBOT_UID));
  if (state != 0) AppendCondition(&conditions, Equals(kState, state));
  return ReadUsers(conditions);
}

UserManager::Users UserManager::FetchUsersFromCache(User::State state) const {
  return ReadUsers(Equals(kState, state));
}

// In slices of the lock, as a GUI read waits for one slice, not for a team.
// The mark is taken first: a row written between two slices is read again
// by the next reader.
UserManager::Changes UserManager::FetchUsersChangedSince(const Mark& since) const {
  return Guarded("FetchUsersChangedSince", NothingSince(since), [&] {
    Changes changes = NothingSince(since);
    // No value means the journal cannot tell what changed since the mark, so the whole table is
    // read. An empty list is different: nothing changed, and no row is read.
    std::optional<std::vector<std::string>> uids;
    {
      // The mark and the uids are taken under one hold of the lock, so both describe the same
      // moment.
      const auto lock = ScopedLock();
      changes.up_to = {journal_.series(), journal_.generation()};
      uids = journal_.ChangedSince(since.series, since.generation);
    }
    changes.whole = !uids;
    const bool read =
        changes.whole ? ReadEveryUser(&changes.users) : ReadUsersByUids(*uids, &changes.users);
    // Rows read before the failure are thrown away and the old mark goes back, so the next call
    // covers the same span.
    if (!read) return NothingSince(since);
    // There is no list of uids to compare with here: users is the full team and gone stays empty.
    if (changes.whole) return changes;
    // A uid that changed but has no row was deleted. With a, b and c in the journal and rows for a
    // and c, gone becomes b.
    std::set<std::string> found;
    for (const auto& user : changes.users) found.insert(user->uid());
    for (const std::string& uid : *uids) {
      if (found.count(uid) == 0) changes.gone.push_back(uid);
    }
    return changes;
  });
}

// Uids without a row are left out without an error, and the result need not follow the order of
// uids. If a slice fails, the caller gets an empty list rather than part of one.
UserManager::Users UserManager::FetchUsersFromCacheByUids(
    const std::vector<std::string>& uids) const {
  return Guarded("FetchUsersFromCacheByUids", Users(), [&] {
    Users users;
    return ReadUsersByUids(uids, &users) ? std::move(users) : Users();
  });
}

// Adds to what users already holds, which is how the slices of one read build up a single list.
// The callers hold the lock.
bool UserManager::ReadUsersInto(const std::string& condition, const std::string& order,
                                Users* users) const {
  return AppendRows(contacts_table_.get(), condition, order, &UserFromRecord, users);
}

// A statement per slice of uids: one for a whole team would hold thousands
// of literals, past what SQLite takes.
bool UserManager::ReadUsersByUids(const std::vector<std::string>& uids, Users* users) const {
  // With 1200 uids the slices cover 0 to 499, 500 to 999 and 1000 to 1199; std::min cuts the last
  // one short. No uids means no statement, and success.
  for (size_t first = 0; first < uids.size(); first += kUsersPerSlice) {
    std::string listed;
    const size_t end = std::min(uids.size(), first + kUsersPerSlice);
    for (size_t i = first; i < end; ++i) listed += (i == first ? "" : ",") + sql::lit(uids[i]);
    // Taken after the list is built and released at the end of each turn, so other users of the
    // table get in between slices.
    const auto lock = ScopedLock();
    if (!ReadUsersInto(std::string(kUserId) + " IN (" + listed + ")", "", users)) return false;
  }
  return true;
}

// By uid, each slice from the last uid of the one before.
bool UserManager::ReadEveryUser(Users* users) const {
  // The LIMIT rides along at the end of the order text. Sorting by uid is what lets the slices
  // join up: the last row read has the greatest uid so far.
  const std::string order = std::string(kUserId) + " LIMIT " + std::to_string(kUsersPerSlice);
  size_t before = 0;
  // A full slice means there may be more. For 1200 rows the slices bring 500, 500 and 200, and the
  // short one ends the loop. For exactly 1000 a third slice brings none and ends it.
  do {
    before = users->size();
    // The first slice has no lower bound; later ones start behind the last uid read. So users must
    // come in empty, or reading would start after its last entry. Unlike an OFFSET, this bound
    // skips no row when earlier ones are deleted between slices.
    const std::string after =
        before == 0 ? std::string() : std::string(kUserId) + ">" + sql::lit(users->back()->uid());
    const auto lock = ScopedLock();
    if (!ReadUsersInto(after, order, users)) return false;
  } while (users->size() - before == kUsersPerSlice);
  return true;
}

// Null both when the read fails and when there is no such row. The record belongs to the shared
// table object, which the next open fills anew, so it is turned into a User while the lock is
// still held.
std::unique_ptr<User> UserManager::FetchUserFromCacheByUid(const std::string& uid) const {
  return Guarded("FetchUserFromCacheByUid", std::unique_ptr<User>(), [&] {
    const auto lock = ScopedLock();
    const bool read = contacts_table_->open(Equals(kUserId, uid));
    const sql::Record* row = read ? contacts_table_->getTopRecord() : nullptr;
    return row ? UserFromRecord(*row) : std::unique_ptr<User>();
  });
}

// Gives the active users less the channel's members and the support robot. With A, B, C and the
// robot active and B in the channel, A and C remain. Other bots are not filtered out.
UserManager::Users UserManager::FetchInviteesFromCacheByChannel(
    const std::string& channel_id) const {
  const Users members = director()->channel_manager()->FetchMembersOfChannelFromCache(channel_id);
  std::set<std::string> member_uids;
  for (const auto& member : members) member_uids.insert(member->uid());
  Users invitees;
  // The fetched list lives until the loop ends and nobody else uses it, so its users are moved out
  // instead of cloned.
  for (auto& user : FetchUsersFromCache(User::kStateActive)) {
    if (User::IsTolVi(user->uid()) || member_uids.count(user->uid()) > 0) continue;
    invitees.push_back(std::move(user));
  }
  return invitees;
}

// One lock and one commit serve the whole map. Users not in the map keep their stored status, and
// a uid without a row changes nothing, as an UPDATE inserts no rows.
bool UserManager::UpdateUsersStatusInCache(
    const std::map<std::string, User::Status>& statuses) const {
  return Guarded("UpdateUsersStatusInCache", false, [&] {
    const auto lock = ScopedLock();
    ScopedTransaction transaction = Transaction();
    for (const auto& [uid, status] : statuses) UnsafeUpdateUserStatusInCache(uid, status);
    return transaction.Commit();
  });
}

// Sets the one column, so the other fields need not be read first and are not overwritten. The
// caller holds the lock and the transaction. Table and column are spelled out in the text and must
// follow kContactsTbName and kStatus.
bool UserManager::UnsafeUpdateUserStatusInCache(const std::string& uid, User::Status status) const {
  journal_.Changed(uid);
  return contacts_table_->query("UPDATE contacts SET status=" + std::to_string(WireNumber(status)) +
                                " WHERE " + Equals(kUserId, uid));
}

void UserManager::SavePreferenceToCache(const Preference& preference) const {
  Guarded("SavePreferenceToCache", false, [&] {
    const auto lock = ScopedLock();
    const sql::Record record = RecordByPreference(preference);
    return preferences_table_->addOrReplaceRecord(&record);
  });
}

std::unique_ptr<Preference> UserManager::FetchMyPreferenceFromCache() const {
  return FetchPreferenceFromCacheByUid(MyUid());
}

std::unique_ptr<Preference> UserManager::FetchPreferenceFromCacheByUid(
    const std::string& uid) const {
  return Guarded("FetchPreferenceFromCacheByUid", std::unique_ptr<Preference>(), [&] {
    const auto lock = ScopedLock();
    const bool read = preferences_table_->open(Equals(kUserId, uid));
    const sql::Record* row = read ? preferences_table_->getTopRecord() : nullptr;
    return row ? PreferenceFromRecord(*row) : std::unique_ptr<Preference>();
  });
}

void UserManager::DeleteAllPreferencesFromCache() const {
  Guarded("DeleteAllPreferencesFromCache", false, [&] {
    const auto lock = ScopedLock();
    return preferences_table_->deleteRecords("");
  });
}

// Adds or replaces, and removes nothing: menus that the server has dropped go because
// GetRobotMenus deletes the robot's rows first.
bool UserManager::SaveMenusToCache(const std::vector<Menu>& menus) const {
  return Guarded("SaveMenusToCache", false, [&] {
    const auto lock = ScopedLock();
    ScopedTransaction transaction = Transaction();
    for (const Menu& menu : menus) UnsafeSaveMenuToCache(menu);
    return transaction.Commit();
  });
}

bool UserManager::UnsafeSaveMenuToCache(const Menu& menu) const {
  const sql::Record record = RecordByMenu(menu);
  return menus_table_->addOrReplaceRecord(&record);
}

// No order is asked for, so a caller that shows the menus has to arrange them by their position. A
// failed read and a robot without menus both give an empty list.
std::vector<Menu> UserManager::FetchMenusFromCacheByUid(const std::string& robot_uid) const {
  return Guarded("FetchMenusFromCacheByUid", std::vector<Menu>(), [&] {
    const auto lock = ScopedLock();
    std::vector<Menu> menus;
    if (!menus_table_->open(Equals(kMenuUid, robot_uid))) return menus;
    for (int i = 0; i < menus_table_->recordCount(); ++i) {
      menus.push_back(MenuFromRecord(*menus_table_->getRecord(i)));
    }
    return menus;
  });
}

void UserManager::DeleteMenusFromCacheByUid(const std::string& robot_uid) const {
  Guarded("DeleteMenusFromCacheByUid", false, [&] {
    const auto lock = ScopedLock();
    return menus_table_->deleteRecords(Equals(kMenuUid, robot_uid));
  });
}

void UserManager::DeleteAllMenus() const {
  Guarded("DeleteAllMenus", false, [&] {
    const auto lock = ScopedLock();
    return menus_table_->deleteRecords("");
  });
}

// Reads the own row, lets change edit that copy and writes it back with the current time. Without
// a row nothing happens and change is not called. It runs before this method returns, so callers
// may pass lambdas that capture by reference.
void UserManager::UpdateMyRow(const std::function<void(User*)>& change) const {
  const std::unique_ptr<User> row = FetchUserFromCacheByUid(MyUid());
  if (!row) return;
  change(row.get());
  UpdateUserInCache(*row, Clock::NowSeconds());
}

// Unlike UpdateMyRow, this starts from defaults when it gets no preference, and sets the uid
// itself because that is the key of the row saved below. The preference is written back whole, so
// settings that change leaves alone keep their values.
void UserManager::UpdateMyPreference(const std::function<void(Preference*)>& change) const {
  std::unique_ptr<Preference> preference = FetchMyPreferenceFromCache();
  if (!preference) {
    preference = std::make_unique<Preference>();
    preference->set_uid(MyUid());
  }
  change(preference.get());
  SavePreferenceToCache(*preference);
}

// Passes the answer on without storing it; GetTeamMemberByUid is the call that also saves the
// user.
void UserManager::GetUserInfo(const std::string& uid, WebApi::UserCompletion completion) const {
  WebApi::Api()->GetUserInfo(uid, std::move(completion));
}

void UserManager::GetRobotMenus(const std::string& robot_uid,
                                WebApi::MenusCompletion completion) const {
  WebApi::Api()->GetRobotMenus(
      robot_uid,
      [this, generation = Director::Generation(), robot_uid, completion = std::move(completion)](
          bool ok, const std::string& error, std::vector<Menu> menus) {
        // The generation was taken when the request was made. If the session has been replaced
        // since, these rows belong to the earlier one and must not land in the present cache.
        if (SessionWasReplaced(generation)) return completion(false, kSessionReplacedError, {});
        if (ok) {
          // The old rows go first, as saving alone would keep menus the robot no longer has. After
          // a failed request the cached menus stay. Both steps come before menus is moved into the
          // completion.
          DeleteMenusFromCacheByUid(robot_uid);
          SaveMenusToCache(menus);
        }
        completion(ok, error, std::move(menus));
      });
}

// The completion gets the cache read back, not the server's lists, so the support robot added by
// the save is included. If the request failed, the error comes with whatever the cache held
// before.
void UserManager::GetTeamMembers(UsersCompletion completion) const {
  // From time 0 the server lists everyone, so nothing is missed.
  WebApi::Api()->GetTeamMembers(
      0, [this, generation = Director::Generation(), completion = std::move(completion)](
             bool ok, const std::string& error, Users new_members, Users updated_members,
             Users deleted_members) {
        if (SessionWasReplaced(generation)) return completion(false, kSessionReplacedError, {});
        if (ok) {
          // Both results are tested further down, so a failed first batch stops neither the second
          // batch nor the deletions.
          const bool saved_new = SaveUsersToCache(new_members, 0);
          const bool saved_updated = SaveUsersToCache(updated_members, 0);
          // Deletions come after both saves, so a member listed as both updated and deleted ends
          // up removed.
          for (const auto& user : deleted_members) DeleteUserInCache(*user, 0);
          // The cache read back after a rolled-back batch is not the server's list.
          if (!saved_new || !saved_updated) {
            return completion(false, kNotStoredError, FetchUsersFromCache());
          }
        }
        completion(ok, error, FetchUsersFromCache());
      });
}

void UserManager::GetTeamMemberByUid(std::string uid, WebApi::UserCompletion completion) const {
  WebApi::Api()->GetTeamMemberByUid(
      uid, [this, generation = Director::Generation(), completion = std::move(completion)](
               bool ok, const std::string& error, std::unique_ptr<User> user) {
        if (SessionWasReplaced(generation))
          return completion(false, kSessionReplacedError, nullptr);
        // The caller gets the server's user whatever comes of this save. An ok answer without a
        // user stores nothing.
        if (ok && user) SaveUserToCache(*user, Clock::NowSeconds());
        completion(ok, error, std::move(user));
      });
}

// The texts are copied into the lambda, as the arguments are references that may be gone by the
// time the server answers. The cached row is left alone until the request calls back.
void UserManager::UpdateUserInfo(const std::string& display_name, const std::string& job_title,
                                 Completion completion) const {
  WebApi::Api()->PutUser(display_name, job_title,
                         ThenChange(
                             [this, display_name, job_title] {
                               UpdateMyRow([&](User* me) {
                                 me->set_display_name(display_name);
                                 me->set_job_title(job_title);
                               });
                             },
                             std::move(completion)));
}

void UserManager::GetUsersStatus(Completion completion) const {
  WebApi::Api()->GetUsersPresence(
      [this, generation = Director::Generation(), completion = std::move(completion)](
          bool ok, const std::string& error, WebApi::PresenceMap presence) {
        if (SessionWasReplaced(generation)) return completion(false, kSessionReplacedError);
        // The presence is read from the cache: not stored, it was not updated.
        if (ok && !UpdateUsersStatusInCache(presence)) return completion(false, kNotStoredError);
        completion(ok, error);
      });
}

void UserManager::CheckPhoneNumberIsBound(const std::string& phone,
                                          WebApi::ExistsCompletion completion) const {
  WebApi::Api()->GetCheckPhoneNumber(phone, std::move(completion));
}

void UserManager::BindPhoneNumber(const std::string& phone, const std::string& security_code,
                                  Completion completion) const {
  WebApi::Api()->PutBindPhoneNumber(
      phone, security_code,
      ThenChange([this, phone] { UpdateMyRow([&](User* me) { me->set_mobile(phone); }); },
                 std::move(completion)));
}

// Makes two requests in a row: the upload yields a key, and the second request makes that image
// the avatar. The completion gets the upload's error if the first one fails, otherwise the outcome
// of the second, with the key in either case.
void UserManager::UploadAvatar(const std::vector<uint8_t>& image, const std::string& extension,
                               double size, WebApi::AvatarUploadCompletion completion) const {
  WebApi::Api()->PostUploadUserAvatar(
      image, extension, size,
      [this, generation = Director::Generation(), completion = std::move(completion)](
          bool ok, const std::string& key, const std::string& error) {
        // Checked before the second request goes out, so an image uploaded in one session is not
        // set as the avatar in the next.
        if (SessionWasReplaced(generation)) return completion(false, key, kSessionReplacedError);
        if (!ok) return completion(false, key, error);
        // Fits the completion, which also wants the key, to the form with ok and error that
        // ThenChange takes. It is copied, since the enclosing lambda is not mutable and cannot
        // move from it.
        auto set = [key, completion](bool set_ok, const std::string& set_error) {
          completion(set_ok, key, set_error);
        };
        WebApi::Api()->PutSetUserAvatar(
            key, ThenChange([this, key] { UpdateMyRow([&](User* me) { me->set_avatar(key); }); },
                            std::move(set)));
      });
}

void UserManager::CheckUserIsExist(const std::string& username,
                                   WebApi::ExistsCompletion completion) const {
  WebApi::Api()->GetCheckUserIsExist(username, std::move(completion));
}

void UserManager::CheckEmailOrMobileIsExist(const std::string& email_or_mobile,
                                            WebApi::ExistsCompletion completion) const {
  WebApi::Api()->GetCheckEmailOrMobileIsExist(email_or_mobile, std::move(completion));
}

// Writes nothing to the cache; the new member can get there through a later fetch such as
// GetTeamMembers.
void UserManager::AddTeamMember(const std::string& username, const std::string& password,
                                const std::string& email_or_mobile, Completion completion) const {
  WebApi::Api()->PostAddUser(username, password, email_or_mobile, std::move(completion));
}

void UserManager::InviteMembersByEmails(const std::vector<std::string>& emails,
                                        WebApi::InviteCompletion completion) const {
  WebApi::Api()->PutInviteMembersByEmails(emails, std::move(completion));
}

void UserManager::GetMyPreference(WebApi::PreferenceCompletion completion) const {
  WebApi::Api()->GetMyPreference(
      [this, generation = Director::Generation(), completion = std::move(completion)](
          bool ok, const std::string& error, std::unique_ptr<Preference> preference) {
        if (SessionWasReplaced(generation))
          return completion(false, kSessionReplacedError, nullptr);
        // Has to come before the move below, which leaves preference null.
        if (ok && preference) SavePreferenceToCache(*preference);
        completion(ok, error, std::move(preference));
      });
}

// The stored preference is changed from the request's completion, not when the request is made.
// The two setters that follow work the same way.
void UserManager::SetShowNotificationPreview(bool show_preview, Completion completion) const {
  WebApi::Api()->PutShowNotificationPreviewText(
      show_preview,
      ThenChange(
          [this, show_preview] {
            UpdateMyPreference([&](Preference* p) { p->set_show_preview(show_preview); });
          },
          std::move(completion)));
}

void UserManager::SetGlobalNotificationType(Preference::PushNotificationType type,
                                            Completion completion) const {
  WebApi::Api()->PutChangeNotificationType(
      type,
      ThenChange(
          [this, type] { UpdateMyPreference([&](Preference* p) { p->set_global_type(type); }); },
          std::move(completion)));
}

void UserManager::SetNotificationTypeForChannel(const std::string& channel_id,
                                                Preference::PushNotificationType type,
                                                Completion completion) const {
  WebApi::Api()->PutChangeChannelNotificationType(
      type, channel_id,
      ThenChange(
          [this, channel_id, type] {
            // The inner lambda refers to the outer one's copies of channel_id and type. That holds
            // because UpdateMyPreference runs it at once.
            UpdateMyPreference(
                [&](Preference* p) { p->SetPushNotificationTypeForChannel(channel_id, type); });
          },
          std::move(completion)));
}

void UserManager::PerformMenuAction(const std::string& service_id, const std::string& menu_id,
                                    Completion completion) const {
  WebApi::Api()->PostMenuAction(service_id, menu_id, std::move(completion));
}

// Needs an XMPP client. Without one the completion is still answered, with false, through the
// static helper of XmppClient, so a caller is not left waiting. The cached status is not changed
// here.
void UserManager::SetMyStatus(User::Status status, StatusCompletion completion) const {
  const std::shared_ptr<XmppClient> client = XmppClient::SharedClient();
  if (!client) {
    XmppClient::HandleXmppRequestCallbackInEventDispatchThread(std::move(completion), false);
    return;
  }
  client->SendPresenceByStatus(status, std::move(completion));
}

// Handlers are kept by the client, not by this manager. Without a client the call does nothing,
// and the handler is not remembered for a later one.
void UserManager::AddUserStatusHandler(UserStatusHandler* handler) const {
  if (const auto client = XmppClient::SharedClient()) client->AddUserStatusHandler(handler);
}

void UserManager::RemoveUserStatusHandler(UserStatusHandler* handler) const {
  // The local shared_ptr keeps the client alive for the length of the call.
  if (const auto client = XmppClient::SharedClient()) client->RemoveUserStatusHandler(handler);
}

}  // namespace brixo
