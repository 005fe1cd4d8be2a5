/*
 * Exercises the per-user cache of contacts, preferences and menus through UserManager on a real
 * SQLite file, with direct SQL only to count rows or to damage the data. Three themes run through
 * it: which rows a write touches, that ids containing SQL stay plain values, and that a failed
 * statement leaves the manager usable. The last part covers incremental reads: a reader keeps a
 * mark, asks for the changes since it and must end up with what a full read gives. Marks belong to
 * one session's journal, so a new director over the same file makes the old ones useless.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/director/director.h"
#include "core/sql/sql_database.h"
#include "core/sql/sql_test_support.h"
#include "core/user/user_manager.h"
#include "core/utils/commons.h"
#include "support/test_director.h"
#include "support/test_environment.h"

namespace brixo {
namespace {

// Ids that would change a statement if they went in unquoted.
const std::vector<std::string> kHostileIds = {"o'brien", "x' OR '1'='1", "a\"b",
                                              "c;DROP TABLE menus", "d--"};

// Name and email are built from the uid, so an id with quotes puts them into those columns too.
// The status is away, which lets a test notice an unwanted change to online or busy.
User Member(const std::string& uid, const std::string& display_name,
            User::Role role = User::kRoleMember, User::State state = User::kStateActive) {
  return User(uid, "name-" + uid, display_name, (uid + "@brixo.test").c_str(), "a.png", role, state,
              false, "+49 1", "Engineer", "R&D", User::kStatusAway);
}

// A set, because the order of the fetched rows is not part of what these tests check.
std::set<std::string> Uids(const UserManager::Users& users) {
  std::set<std::string> uids;
  for (const auto& user : users) uids.insert(user->uid());
  return uids;
}

class UserManagerCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_root_ = test::MakeTempDir("users");
    // Signs in as "me", the uid that the filters and the preference lookups treat as the user's
    // own.
    director_ = test::InstallTestDirector(data_root_, "me");
  }
  void TearDown() override { Director::ResetDefaultDirector(nullptr); }

  UserManager* users() const { return director_->user_manager(); }
  sqlite3* handle() const { return director_->main_db()->getHandle(); }

  // Reads past the manager, so it also counts rows that a filter would hide. If the prepare fails,
  // the statement stays null; SQLite's step then returns an error, the result is -1 and finalize
  // does nothing.
  int RowCount(const std::string& table) const {
    sqlite3_stmt* statement = nullptr;
    const std::string sql = "SELECT count(*) FROM " + table;
    EXPECT_EQ(sqlite3_prepare_v2(handle(), sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
    const int count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_finalize(statement);
    return count;
  }

  void Exec(const std::string& sql) const {
    // A fatal failure here leaves only this helper; the calling test carries on and reports its
    // own checks as well.
    ASSERT_EQ(sqlite3_exec(handle(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  }

  std::string data_root_;
  std::shared_ptr<Director> director_;
};

TEST_F(UserManagerCacheTest, EmptyBatchWritesTheRobotRowAndTheTimeStamp) {
  users()->SaveUsersToCache({}, 1700000000);

  EXPECT_EQ(users()->LastTimestamp(), 1700000000);
  const std::unique_ptr<User> robot = users()->FetchUserFromCacheByUid(ROBOT_UID);
  ASSERT_TRUE(robot);
  EXPECT_EQ(robot->username(), "tolvi");
  EXPECT_EQ(robot->display_name(), "Tolvo");
  EXPECT_EQ(robot->email(), ROBOT_EMAIL());
  EXPECT_EQ(robot->avatar(), ROBOT_AVTAR_URL);
  EXPECT_EQ(robot->status(), User::kStatusOnline);
  EXPECT_EQ(robot->role(), User::kRoleBot);
  EXPECT_EQ(robot->state(), User::kStateActive);
  EXPECT_FALSE(robot->deleted());
}

TEST_F(UserManagerCacheTest, EveryBatchResetsTheRobotRow) {
  users()->SaveUsersToCache({}, 1);
  // The robot is put offline first, so the online status found after the batch shows that the save
  // rewrote its row although the batch does not mention it.
  users()->UpdateUsersStatusInCache({{ROBOT_UID, User::kStatusOffline}});
  UserManager::Users batch;
  batch.push_back(std::make_unique<User>(Member("u2", "Bo")));
  users()->SaveUsersToCache(batch, 2);

  EXPECT_EQ(users()->FetchUserFromCacheByUid(ROBOT_UID)->status(), User::kStatusOnline);
  EXPECT_EQ(Uids(users()->FetchUsersFromCache()), (std::set<std::string>{"u2", ROBOT_UID}));
}

TEST_F(UserManagerCacheTest, RowsKeepEveryStoredFieldAcrossASignIn) {
  User ann = Member("me", "Ann");
  ann.set_deleted(true);
  // The description has no place in the row, so it is expected to come back empty.
  ann.set_description("not stored");
  ASSERT_TRUE(users()->SaveUserToCache(ann, 5));

  // The next sign-in of the same user opens the same file.
  director_ = test::InstallTestDirector(data_root_, "me");
  const std::unique_ptr<User> read = users()->FetchUserFromCacheByUid("me");
  ASSERT_TRUE(read);
  // Comparing the JSON forms covers the stored fields in one step. The lambda first clears the
  // description in the expected user, the one difference allowed.
  EXPECT_EQ(read->ToJson(), [&] {
    ann.set_description("");
    return ann.ToJson();
  }());
  EXPECT_EQ(users()->LastTimestamp(), 5);
  EXPECT_EQ(users()->FetchUserFromCacheByUid("nobody"), nullptr);
}

TEST_F(UserManagerCacheTest, FiltersCombineWithAndAndStateZeroReadsEveryState) {
  UserManager::Users batch;
  batch.push_back(std::make_unique<User>(Member("me", "Ann")));
  batch.push_back(std::make_unique<User>(Member("u2", "Bo")));
  // The only member in state 2, so it tells the state filter apart from the others.
  batch.push_back(std::make_unique<User>(Member("u3", "Cy", User::kRoleMember, User::State{2})));
  batch.push_back(std::make_unique<User>(Member("bot", "Robo", User::kRoleBot)));
  users()->SaveUsersToCache(batch, 1);
  const std::string robot = ROBOT_UID;

  // The three flags say whether to include the signed-in user, the bots and the built-in robot;
  // each false one removes rows.
  struct Case {
    bool me, bots, robot;
    int state;
    std::set<std::string> expected;
  };
  // The conditions add up. The robot has the bot role itself, so {true, false, true, 0} leaves it
  // out although its own flag is true. {false, false, false, 1} drops "me", both bots and "u3",
  // which is in state 2, and only "u2" remains.
  const std::vector<Case> cases = {
      {false, true, true, 0, {"u2", "u3", "bot", robot}},
      {true, false, true, 0, {"me", "u2", "u3"}},
      {true, true, true, 0, {"me", "u2", "u3", "bot", robot}},
      {true, true, true, 1, {"me", "u2", "bot", robot}},
      {true, true, false, 0, {"me", "u2", "u3", "bot"}},
      {false, false, false, 1, {"u2"}},
      {false, true, false, 2, {"u3"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Uids(users()->FetchUsersFromCache(c.me, c.bots, c.robot, User::State{c.state})),
              c.expected)
        << c.me << c.bots << c.robot << c.state;
  }
  EXPECT_EQ(Uids(users()->FetchUsersFromCache(User::State{2})), std::set<std::string>{"u3"});

  struct Statement {
    bool me, bots, robot;
    int state;
    std::string sql;
  };
  // The exact text matters here: a flag that is true and a state of 0 add no condition, and
  // without conditions there is no WHERE at all.
  const std::vector<Statement> statements = {
      {false, true, true, 0, "select * from contacts where userID!='me'"},
      {true, false, false, 0, "select * from contacts where role!=5 AND userID!='" + robot + "'"},
      {true, true, true, 0, "select * from contacts"},
      {true, true, true, 1, "select * from contacts where state=1"},
  };
  for (const Statement& s : statements) {
    // Made anew in each round and emptied by Take, so the list holds what this one fetch ran.
    test::StatementTrace trace(handle());
    users()->FetchUsersFromCache(s.me, s.bots, s.robot, User::State{s.state});
    EXPECT_EQ(trace.Take(), std::vector<std::string>{s.sql});
  }
}

TEST_F(UserManagerCacheTest, InsertKeepsAnExistingRowWhileSaveAndUpdateReplaceIt) {
  ASSERT_TRUE(users()->SaveUserToCache(Member("u2", "Bo"), 1));
  // True although the existing row stayed as it was: the result tells that the statement ran, not
  // that a row was added.
  EXPECT_TRUE(users()->InsertUserToCache(Member("u2", "Other"), 2));
  EXPECT_EQ(users()->FetchUserFromCacheByUid("u2")->display_name(), "Bo");

  ASSERT_TRUE(users()->SaveUserToCache(Member("u2", "Bob"), 3));
  EXPECT_EQ(users()->FetchUserFromCacheByUid("u2")->display_name(), "Bob");

  ASSERT_TRUE(users()->UpdateUserInCache(Member("u2", "Bobby"), 4));
  EXPECT_TRUE(users()->UpdateUserInCache(Member("u9", "Nobody"), 5)) << "no row, no change";
  EXPECT_EQ(users()->FetchUserFromCacheByUid("u2")->display_name(), "Bobby");
  EXPECT_EQ(users()->FetchUserFromCacheByUid("u9"), nullptr);

  // The row is found by uid alone; the empty display name does not matter.
  ASSERT_TRUE(users()->DeleteUserInCache(Member("u2", ""), 6));
  // Empty even of the robot, since saving a single user, unlike saving a batch, does not write the
  // robot's row.
  EXPECT_TRUE(users()->FetchUsersFromCache().empty());
  EXPECT_EQ(users()->LastTimestamp(), 6);
}

TEST_F(UserManagerCacheTest, PresenceChangesOnlyCachedRows) {
  ASSERT_TRUE(users()->SaveUserToCache(Member("u2", "Bo"), 1));
  // The three entries are a cached member, one without a row, which must not be created, and an id
  // that would match each row if it were pasted into the condition.
  users()->UpdateUsersStatusInCache({{"u2", User::kStatusBusy},
                                     {"uncached", User::kStatusOnline},
                                     {"x' OR '1'='1", User::kStatusOnline}});

  EXPECT_EQ(users()->FetchUserFromCacheByUid("u2")->status(), User::kStatusBusy);
  EXPECT_EQ(Uids(users()->FetchUsersFromCache()), std::set<std::string>{"u2"});
  EXPECT_EQ(users()->LastTimestamp(), 1) << "presence writes no time stamp";
}

TEST_F(UserManagerCacheTest, HostileIdsStayData) {
  // This member and the menu below belong to nobody in the loop; any statement that reaches beyond
  // its own id would change or remove them.
  ASSERT_TRUE(users()->SaveUserToCache(Member("bystander", "By"), 1));
  users()->SaveMenusToCache(
      {Menu("m0", "Other", Menu::kResponseNone, 0, "-1", "", "bystander", "s")});
  for (const std::string& id : kHostileIds) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(users()->SaveUserToCache(Member(id, "Name " + id), 2));
    // Must leave the row alone; the update after it then sets "Renamed", which the read below
    // expects.
    ASSERT_TRUE(users()->InsertUserToCache(Member(id, "Ignored"), 2));
    ASSERT_TRUE(users()->UpdateUserInCache(Member(id, "Renamed"), 2));
    // Comes after the update, because the updated member carries the away status and would write
    // it over this one.
    users()->UpdateUsersStatusInCache({{id, User::kStatusBusy}});
    const std::unique_ptr<User> read = users()->FetchUserFromCacheByUid(id);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->display_name(), "Renamed");
    EXPECT_EQ(read->status(), User::kStatusBusy);

    Preference preference;
    preference.set_uid(id);
    // The id is used as a channel too, so it also passes through the stored JSON text.
    preference.SetPushNotificationTypeForChannel(id, Preference::PushNotificationType{1});
    users()->SavePreferenceToCache(preference);
    ASSERT_TRUE(users()->FetchPreferenceFromCacheByUid(id));
    EXPECT_EQ(users()->FetchPreferenceFromCacheByUid(id)->ToJson(), preference.ToJson());

    users()->SaveMenusToCache({Menu(id, id, Menu::kResponseNone, 1, "-1", "", id, id)});
    ASSERT_EQ(users()->FetchMenusFromCacheByUid(id).size(), 1u);
    // Deleting by owner must remove this id's menu only; the count after the loop shows that the
    // other menu is still there.
    users()->DeleteMenusFromCacheByUid(id);
    EXPECT_TRUE(users()->FetchMenusFromCacheByUid(id).empty());

    ASSERT_TRUE(users()->DeleteUserFromCacheByUid(id, 3));
    EXPECT_EQ(users()->FetchUserFromCacheByUid(id), nullptr);
    EXPECT_EQ(users()->FetchUserFromCacheByUid("bystander")->status(), User::kStatusAway);
  }
  // One contact is left since each round deletes its own. The menu count also shows that the id
  // containing DROP TABLE was not run. Preferences are not deleted in the loop, so one row per id
  // remains.
  EXPECT_EQ(RowCount("contacts"), 1);
  EXPECT_EQ(RowCount("menus"), 1);
  EXPECT_EQ(RowCount("userPreferences"), static_cast<int>(kHostileIds.size()));
  // The false flag leaves out "me", which has no row in this test anyway, and state 0 applies no
  // state condition.
  EXPECT_EQ(Uids(users()->FetchUsersFromCache(false, true, true, User::State{0})),
            std::set<std::string>{"bystander"});
}

TEST_F(UserManagerCacheTest, PreferencesRoundTripAndUnreadableTextGivesTheDefaults) {
  // No row gives null, whereas a row whose text cannot be read gives a Preference with its
  // defaults, as shown further down.
  EXPECT_EQ(users()->FetchMyPreferenceFromCache(), nullptr);

  Preference mine;
  mine.set_uid("me");
  mine.set_show_preview(false);
  mine.set_global_type(Preference::PushNotificationType{3});
  // An explicit entry that follows the global type has to survive the round trip and not be
  // dropped as redundant.
  mine.SetPushNotificationTypeForChannel("c1", Preference::kFollowGlobal);
  users()->SavePreferenceToCache(mine);
  ASSERT_TRUE(users()->FetchMyPreferenceFromCache());
  EXPECT_EQ(users()->FetchMyPreferenceFromCache()->ToJson(), mine.ToJson());

  Exec("UPDATE userPreferences SET preferenceJson='not json' WHERE userID='me'");
  const std::unique_ptr<Preference> fallback = users()->FetchMyPreferenceFromCache();
  ASSERT_TRUE(fallback);
  // Empty and not "me": the uid comes from the JSON text, not from the userID column that found
  // the row.
  EXPECT_EQ(fallback->uid(), "");
  EXPECT_TRUE(fallback->show_preview());
  EXPECT_EQ(fallback->global_type(), Preference::kDefaultGlobalType);
  EXPECT_TRUE(fallback->channel_types().empty());

  users()->DeleteAllPreferencesFromCache();
  EXPECT_EQ(users()->FetchMyPreferenceFromCache(), nullptr);
}

TEST_F(UserManagerCacheTest, MenusAreKeptPerRobotAndASecondSaveOfAnIdWins) {
  users()->SaveMenusToCache(
      {Menu("m1", "Help", Menu::kResponseNone, 2, "-1", "http://", "r1", "s1"),
       Menu("m2", "Docs", Menu::ResponseType{1}, 1, "m1", "https://d", "r1", "s1"),
       Menu("m3", "Else", Menu::kResponseNone, 0, "-1", "", "r2", "s2")});
  // Saving is an upsert by id: "m1" is replaced as a whole, while "m2" and "m3", which this second
  // call does not mention, stay.
  users()->SaveMenusToCache(
      {Menu("m1", "Help me", Menu::ResponseType{2}, 5, "-1", "https://h", "r1", "s1")});

  const std::vector<Menu> menus = users()->FetchMenusFromCacheByUid("r1");
  ASSERT_EQ(menus.size(), 2u);
  // Looked up by id because the order of the rows is not promised.
  const auto m1 =
      std::find_if(menus.begin(), menus.end(), [](const Menu& m) { return m.id() == "m1"; });
  ASSERT_NE(m1, menus.end());
  EXPECT_EQ(m1->name(), "Help me");
  EXPECT_EQ(m1->response_type(), 2);
  EXPECT_EQ(m1->position(), 5u);
  EXPECT_EQ(m1->url(), "https://h");
  const auto m2 =
      std::find_if(menus.begin(), menus.end(), [](const Menu& m) { return m.id() == "m2"; });
  ASSERT_NE(m2, menus.end());
  EXPECT_EQ(m2->parent_id(), "m1");
  EXPECT_EQ(m2->service_id(), "s1");
  EXPECT_EQ(m2->owner_uid(), "r1");

  users()->DeleteMenusFromCacheByUid("r1");
  EXPECT_TRUE(users()->FetchMenusFromCacheByUid("r1").empty());
  EXPECT_EQ(users()->FetchMenusFromCacheByUid("r2").size(), 1u);
  users()->DeleteAllMenus();
  EXPECT_EQ(RowCount("menus"), 0);
}

TEST_F(UserManagerCacheTest, AnSQLiteFailureEndsTheOperationAndReleasesLockAndTransaction) {
  ASSERT_TRUE(users()->SaveUserToCache(Member("u2", "Bo"), 7));
  // With the table gone, the writes and reads of contacts below fail inside SQLite.
  Exec("DROP TABLE contacts");

  EXPECT_FALSE(users()->SaveUserToCache(Member("u3", "Cy"), 8));
  users()->SaveUsersToCache({}, 9);
  users()->UpdateUsersStatusInCache({{"u2", User::kStatusBusy}});
  EXPECT_TRUE(users()->FetchUsersFromCache().empty());
  EXPECT_EQ(users()->FetchUserFromCacheByUid("u2"), nullptr);

  // The failed saves carried 8 and 9, but the stamp is still 7: it must not move on when the rows
  // were not written, or those changes would count as received.
  EXPECT_EQ(users()->LastTimestamp(), 7);
  EXPECT_NE(sqlite3_get_autocommit(handle()), 0) << "no transaction left open";
  Preference preference;
  preference.set_uid("me");
  users()->SavePreferenceToCache(preference);  // would deadlock if the mutex stayed taken
  EXPECT_TRUE(users()->FetchMyPreferenceFromCache());
}

// A reader of the members as a read left them, brought up by changed rows
// alone.
class MemberReader {
 public:
  // Keeps a reference, so the reader must not be used after the director owning the manager is
  // replaced.
  explicit MemberReader(const UserManager& users) : users_(users) {}

  // Takes the changes since its mark. True when they came whole.
  bool Catch(UserManager::Changes* taken = nullptr) {
    // The mark starts out as a default one, which belongs to no journal, so the first read brings
    // every member.
    UserManager::Changes changes = users_.FetchUsersChangedSince(mark_);
    EXPECT_EQ(changes.since, mark_);
    // A whole answer replaces what is held. Without the clear, members removed by a wipe would
    // stay, because such an answer need not list them as gone.
    if (changes.whole) held_.clear();
    for (const auto& user : changes.users) held_[user->uid()] = user->ToJson();
    for (const std::string& uid : changes.gone) held_.erase(uid);
    // Moves on to the point the answer covers, so the next read starts exactly where this one
    // ended.
    mark_ = changes.up_to;
    const bool whole = changes.whole;
    // Moved, since the users are held by unique pointers and cannot be copied; the flag was read
    // beforehand.
    if (taken) *taken = std::move(changes);
    return whole;
  }

  // The reference result, taken by an ordinary fetch and kept in the same form as the held rows so
  // the two maps compare directly.
  std::map<std::string, std::string> WholeRead() const {
    std::map<std::string, std::string> rows;
    for (const auto& user : users_.FetchUsersFromCache()) rows[user->uid()] = user->ToJson();
    return rows;
  }

  const std::map<std::string, std::string>& held() const { return held_; }
  const UserManager::Mark& mark() const { return mark_; }

 private:
  const UserManager& users_;
  UserManager::Mark mark_;
  std::map<std::string, std::string> held_;
};

// Seeded writes of every kind between reads: saves, inserts, updates,
// renames, presence, deletions and rarely the whole table wiped; uids that
// would change a statement unquoted among them. After each read the reader
// holds what a whole read gives, and only the first read and those after a
// wipe came whole.
TEST_F(UserManagerCacheTest, ChangesSinceAMarkBringAReaderToWhatAWholeReadGives) {
  // 5 hostile ids and 30 plain ones make 35 uids, few enough for the writes to hit the same rows
  // again and again: saved, deleted and saved once more between two reads.
  std::vector<std::string> uids = kHostileIds;
  for (int i = 0; i < 30; ++i) uids.push_back("u" + std::to_string(i));
  for (const unsigned seed : {1U, 2U, 3U}) {
    SCOPED_TRACE(seed);
    // Each seed gets an empty directory and a new session, so the rounds of one do not leak into
    // the next.
    director_ = test::InstallTestDirector(test::MakeTempDir("changes"), "me");
    // A fixed seed makes the generator give the same numbers in each run, so a failure can be
    // repeated.
    std::mt19937 random(seed);
    // Gives 0 up to count - 1.
    const auto pick = [&](int count) { return static_cast<int>(random() % count); };
    const auto anyone = [&] {
      return uids[static_cast<size_t>(pick(static_cast<int>(uids.size())))];
    };
    const auto someone = [&] { return Member(anyone(), "Name " + std::to_string(pick(1000))); };
    MemberReader reader(*users());
    EXPECT_TRUE(reader.Catch()) << "the first read brings every member";
    for (int round = 0; round < 40; ++round) {
      bool wiped = false;
      // 0 to 5 writes, so some rounds read without anything having changed.
      for (int write = pick(6); write > 0; --write) {
        // Of the 13 values, 11 and 12 do nothing. A wipe needs a 10 and then a 0 out of 4, about
        // one write in 52.
        switch (pick(13)) {
          case 0:
          case 1:
            users()->SaveUserToCache(someone(), 1);
            break;
          case 2:
            users()->InsertUserToCache(someone(), 1);
            break;
          case 3:
          case 4:
            users()->UpdateUserInCache(someone(), 1);
            break;
          case 5:
          case 6:
            users()->DeleteUserFromCacheByUid(anyone(), 1);
            break;
          case 7:
          case 8:
            users()->UpdateUsersStatusInCache({{anyone(), User::Status{pick(4)}}});
            break;
          case 9: {
            UserManager::Users batch;
            // pick(4) gives 0 to 3 and the loop counts down through 0, so a batch has one to four
            // users, possibly with the same uid twice.
            for (int i = pick(4); i >= 0; --i) batch.push_back(std::make_unique<User>(someone()));
            users()->SaveUsersToCache(batch, 1);
            break;
          }
          case 10:
            if (pick(4) == 0) {
              users()->DeleteAllUserFromCache(1);
              // Writes after the wipe in the same round do not undo this: the next read still has
              // to come whole.
              wiped = true;
            }
            break;
          default:
            break;
        }
      }
      // Checked in both directions: a wipe must bring a whole answer, and ordinary writes must not
      // fall back to one.
      EXPECT_EQ(reader.Catch(), wiped) << round;
      // Stops at the first difference, since later rounds would build on rows that are already
      // wrong.
      ASSERT_EQ(reader.held(), reader.WholeRead()) << round;
    }
  }
}

// Members beyond one statement's worth of uids arrive by their changes, and
// a read with nothing changed brings nothing; a mark of another session, or
// one the journal never gave, reads every member.
TEST_F(UserManagerCacheTest, AReadOfChangesBringsOnlyThemAndAForeignMarkReadsEveryMember) {
  // Writes the robot's row before the first read, so the robot counts below as a changed row and
  // not as a new one.
  users()->SaveUsersToCache({}, 1);
  MemberReader reader(*users());
  ASSERT_TRUE(reader.Catch());
  UserManager::Users team;
  for (int i = 0; i < 1200; ++i) {
    team.push_back(std::make_unique<User>(Member("m" + std::to_string(i), "M")));
  }
  users()->SaveUsersToCache(team, 2);
  UserManager::Changes changes;
  EXPECT_FALSE(reader.Catch(&changes));
  // 1200 members plus the robot, whose row each batch writes again.
  EXPECT_EQ(changes.users.size(), 1201U) << "the team and the robot row";
  EXPECT_EQ(reader.held(), reader.WholeRead());
  // Nothing was written since the last read, so the answer is empty and its end equals its start.
  EXPECT_FALSE(reader.Catch(&changes));
  EXPECT_TRUE(changes.users.empty());
  EXPECT_TRUE(changes.gone.empty());
  EXPECT_EQ(changes.up_to, changes.since);

  const UserManager::Mark mark = reader.mark();
  // A default mark, one a generation ahead of the journal, and one with the right generation from
  // another series. None of them can be answered by changes alone.
  const std::vector<UserManager::Mark> foreign = {
      {}, {mark.series, mark.generation + 1}, {mark.series + 1, mark.generation}};
  for (const UserManager::Mark& since : foreign) {
    const UserManager::Changes read = users()->FetchUsersChangedSince(since);
    EXPECT_TRUE(read.whole) << since.series << "/" << since.generation;
    EXPECT_EQ(read.users.size(), 1201U);
    // No write came in between, so each whole read ends at the mark the reader already holds.
    EXPECT_EQ(read.up_to, mark);
  }
  // The next session keeps the file but starts a journal of its own.
  director_ = test::InstallTestDirector(data_root_, "me");
  // The rows are unchanged, yet the old mark must not be matched against the new journal, whose
  // generations count other writes.
  EXPECT_TRUE(users()->FetchUsersChangedSince(mark).whole);
}

}  // namespace
}  // namespace brixo
