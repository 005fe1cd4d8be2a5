/*
 * Checks the channel cache against a real SQLite file: what saves, inserts, updates and deletes
 * leave in the Channels table, in the member table of each channel and in the manager's time
 * stamp. Channel rows and members are stored apart, so a fetched channel comes back without
 * members and these are asked for separately. Small helpers build channels from an id and reduce
 * results to ids or uids, which lets a test compare whole lists in order. The later tests look at
 * the connection itself: schema changes as a second connection sees them, two sessions writing at
 * once, and the state left by an SQLite error.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/channel/channel_manager.h"
#include "core/director/director.h"
#include "core/sql/sql_database.h"
#include "core/sql/sql_test_support.h"
#include "core/user/user_manager.h"
#include "core/utils/commons.h"
#include "support/test_director.h"
#include "support/test_environment.h"

namespace brixo {
namespace {

// Pasted unescaped into an SQL literal, the quote would close it and the rest would run as a
// statement of its own that drops contacts.
constexpr char kHostileId[] = "c'; DROP TABLE contacts; --";

// Texts are derived from the ids, so a test can state what it expects without keeping the object:
// "c1" gives the name "name-c1", and the uid "u1" an active member with the nickname "nick-u1".
Channel MakeChannel(const std::string& id, std::vector<std::string> uids = {},
                    Channel::Type type = Channel::kPublicChannel, bool joined = true,
                    bool disabled = false) {
  Channel channel(id, "name-" + id, 1600000000, "u1", type, joined, disabled, false);
  std::vector<Member> members;
  for (const std::string& uid : uids) members.push_back({uid, true, "nick-" + uid});
  channel.set_members(members);
  return channel;
}

// Takes the list by value and moves the channels out of that copy, so a caller that passes a named
// list still has it whole and can save it a second time.
ChannelManager::Channels Batch(std::vector<Channel> channels) {
  ChannelManager::Channels batch;
  for (Channel& channel : channels) batch.push_back(std::make_unique<Channel>(std::move(channel)));
  return batch;
}

std::vector<std::string> MemberUids(const std::vector<Member>& members) {
  std::vector<std::string> uids;
  for (const Member& member : members) uids.push_back(member.uid);
  return uids;
}

std::vector<std::string> Ids(const ChannelManager::Channels& channels) {
  std::vector<std::string> ids;
  for (const auto& channel : channels) ids.push_back(channel->id());
  return ids;
}

User ActiveUser(const std::string& uid) {
  return User(uid, "name-" + uid, "Display " + uid, (uid + "@brixo.test").c_str(), "a.png",
              User::kRoleMember, User::kStateActive, false, "", "", "", User::kStatusOnline);
}

class ChannelManagerCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_root_ = test::MakeTempDir("channels");
    director_ = test::InstallTestDirector(data_root_, "me");
  }
  void TearDown() override { Director::ResetDefaultDirector(nullptr); }

  ChannelManager* channels() const { return director_->channel_manager(); }
  UserManager* users() const { return director_->user_manager(); }
  sqlite3* handle() const { return director_->main_db()->getHandle(); }

  // Gives the first column of the first row. No row and a NULL both come back as "", so an empty
  // answer does not tell which of the two it was.
  std::string Query(const std::string& sql) const {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(handle(), sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    std::string text;
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)) {
      // The text belongs to the statement and is gone once that is finalized, so it is copied
      // first.
      text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    return text;
  }

  // Gives the stored CREATE text, or "" when the channel has no member table. The id is escaped
  // for a string literal, because here the table name is a value that is compared.
  std::string MemberTableSql(const std::string& channel_id) const {
    return Query("SELECT sql FROM sqlite_master WHERE type='table' AND name='c_mem_" +
                 sql::quoteStr(channel_id) + "'");
  }

  // Kept so that a test can install a second director on the same directory and find the data of
  // the first.
  std::string data_root_;
  std::shared_ptr<Director> director_;
};

TEST_F(ChannelManagerCacheTest, MemberTablesAreMadeOnFirstSaveAndOutliveTheirChannel) {
  channels()->SaveChannelsToCache(Batch({MakeChannel("c1", {"u1", "u2"}), MakeChannel("c2")}), 5);

  // SQLite keeps the text of the CREATE statement, so a changed column, type or column order shows
  // up here.
  EXPECT_EQ(MemberTableSql("c1"),
            "CREATE TABLE c_mem_c1 (_ID INTEGER PRIMARY KEY, uid TEXT NOT NULL, nickname TEXT, "
            "isActive INTEGER)");
  EXPECT_FALSE(MemberTableSql("c2").empty()) << "a channel without members gets its table";
  EXPECT_TRUE(channels()->FetchMembersOfChannelFromCache(MakeChannel("c2")).empty());
  // No table exists for this id, and the answer is an empty list, the same as for a channel that
  // was saved without members.
  EXPECT_TRUE(channels()->FetchMembersOfChannelFromCache(MakeChannel("never")).empty());

  // The delete takes the row out of Channels and leaves the member table with its rows, so a
  // channel saved later under the same id finds its old members.
  ASSERT_TRUE(channels()->DeleteChannelInCache("c1", 6));
  EXPECT_EQ(channels()->FetchChannelFromCacheByChannelId("c1"), nullptr);
  EXPECT_EQ(MemberUids(channels()->FetchMembersOfChannelFromCache(MakeChannel("c1"))),
            (std::vector<std::string>{"u1", "u2"}));

  // A uid the list repeats is added once.
  channels()->SaveChannelsToCache(Batch({MakeChannel("c1", {"u2", "u3", "u4", "u3"})}), 7);
  // u1 and u2 are still there from the first save. Of the new list u2 is already known, u3 and u4
  // are added in list order, and the second u3 adds nothing.
  EXPECT_EQ(MemberUids(channels()->FetchMembersOfChannelFromCache(MakeChannel("c1"))),
            (std::vector<std::string>{"u1", "u2", "u3", "u4"}));
}

TEST_F(ChannelManagerCacheTest, ABatchReplacesRowsAndAddsOnlyNewMembers) {
  Channel first = MakeChannel("c1", {"u1"});
  first.set_topic({"old topic", "u1", 100});
  channels()->SaveChannelsToCache(Batch({std::move(first)}), 5);

  Channel second = MakeChannel("c1", {"u1", "u2"});
  second.set_name("renamed");
  second.set_purpose({"purpose", "u2", 200});
  // u1 comes with another nickname and as inactive, which tells a member row that was kept from
  // one that was written again.
  second.set_members({{"u1", false, "changed"}, {"u2", true, "nick-u2"}});
  channels()->SaveChannelsToCache(Batch({std::move(second)}), 6);

  const std::unique_ptr<Channel> stored = channels()->FetchChannelFromCacheByChannelId("c1");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->name(), "renamed");
  // The second object has no topic. The row is replaced as a whole and not merged, so the old
  // topic has to be gone.
  EXPECT_EQ(stored->topic().value, "");
  EXPECT_EQ(stored->purpose().value, "purpose");
  EXPECT_EQ(stored->purpose().creator, "u2");
  EXPECT_EQ(stored->purpose().time, 200);
  EXPECT_TRUE(stored->members().empty());
  const std::vector<Member> members = channels()->FetchMembersOfChannelFromCache(*stored);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].nickname, "nick-u1") << "a stored member keeps its row";
  EXPECT_TRUE(members[0].active);
  EXPECT_EQ(members[1].uid, "u2");
  EXPECT_EQ(channels()->LastTimestamp(), 6);

  // An empty batch still moves the stamp, from 6 to 9, and removes nothing: channels missing from
  // a batch stay in the cache.
  channels()->SaveChannelsToCache({}, 9);
  EXPECT_EQ(channels()->LastTimestamp(), 9);
  EXPECT_EQ(Ids(channels()->FetchChannelsFromCache()), std::vector<std::string>{"c1"});
}

TEST_F(ChannelManagerCacheTest, RowsSurviveANewSessionOnTheSameData) {
  Channel channel = MakeChannel("c1", {"u1"}, Channel::kPrivateGroup, true, true);
  channel.set_starred(true);
  // Topic and purpose differ in text, creator and time, so columns mixed up between the two would
  // show after reading back.
  channel.set_topic({"topic", "u2", 1234});
  channel.set_purpose({"purpose", "u3", 5678});
  ASSERT_TRUE(channels()->InsertChannelIntoCache(channel, 11));

  // A new director on the same directory has to answer from the file, including the time stamp
  // that was stored with the row.
  director_ = test::InstallTestDirector(data_root_, "me");
  const std::unique_ptr<Channel> stored = channels()->FetchChannelFromCacheByChannelId("c1");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->name(), "name-c1");
  EXPECT_EQ(stored->creator(), "u1");
  EXPECT_EQ(stored->created_at(), 1600000000);
  EXPECT_EQ(stored->type(), Channel::kPrivateGroup);
  EXPECT_TRUE(stored->joined());
  EXPECT_TRUE(stored->disabled());
  EXPECT_TRUE(stored->starred());
  EXPECT_TRUE(stored->members().empty());
  EXPECT_EQ(stored->topic().value, "topic");
  EXPECT_EQ(stored->topic().creator, "u2");
  EXPECT_EQ(stored->topic().time, 1234);
  EXPECT_EQ(stored->purpose().value, "purpose");
  EXPECT_EQ(stored->purpose().creator, "u3");
  EXPECT_EQ(stored->purpose().time, 5678);
  EXPECT_EQ(channels()->LastTimestamp(), 11);
}

// Inserting an id that is already stored succeeds but leaves the channel row alone, unlike a batch
// save, which replaces it. The member the table lacks, u2, is still added, and the stamp moves
// from 1 to 2.
TEST_F(ChannelManagerCacheTest, InsertKeepsAStoredRowButSavesNewMembers) {
  ASSERT_TRUE(channels()->InsertChannelIntoCache(MakeChannel("c1", {"u1"}), 1));
  Channel other = MakeChannel("c1", {"u1", "u2"});
  other.set_name("other");
  ASSERT_TRUE(channels()->InsertChannelIntoCache(other, 2));

  EXPECT_EQ(channels()->FetchChannelFromCacheByChannelId("c1")->name(), "name-c1");
  EXPECT_EQ(MemberUids(channels()->FetchMembersOfChannelFromCache(other)),
            (std::vector<std::string>{"u1", "u2"}));
  EXPECT_EQ(channels()->LastTimestamp(), 2);
}

TEST_F(ChannelManagerCacheTest, UpdatesRewriteStoredRowsOnly) {
  // This channel was never saved, so the update has no member table to work on. It returns false
  // and the stamp stays at 0, its value in a new cache.
  EXPECT_FALSE(channels()->UpdateChannelInCache(MakeChannel("never", {"u1"}), 3, true))
      << "no member table";
  EXPECT_EQ(channels()->LastTimestamp(), 0);

  ASSERT_TRUE(channels()->InsertChannelIntoCache(MakeChannel("c1", {"u1"}), 4));
  Channel changed = MakeChannel("c1");
  // u1 is stored and u9 is not. The update rewrites the nickname and active flag of the first and
  // skips the second, so the list still has one entry.
  changed.set_members({{"u1", false, "renamed"}, {"u9", true, "new"}});
  changed.set_starred(true);
  ASSERT_TRUE(channels()->UpdateChannelInCache(changed, 5, true));

  const std::vector<Member> members = channels()->FetchMembersOfChannelFromCache(changed);
  ASSERT_EQ(members.size(), 1u) << "an update adds no member";
  EXPECT_EQ(members[0].nickname, "renamed");
  EXPECT_FALSE(members[0].active);
  EXPECT_TRUE(channels()->FetchChannelFromCacheByChannelId("c1")->starred());
  EXPECT_EQ(channels()->LastTimestamp(), 5);
}

TEST_F(ChannelManagerCacheTest, FiltersReadTypeJoinedAndDisabled) {
  // Each of the other three differs from "group" in one property: "public" in its type, "left" in
  // joined, "off" in disabled. If one condition were lost from the query, its channel would turn
  // up beside "group".
  channels()->SaveChannelsToCache(
      Batch({MakeChannel("public", {}, Channel::kPublicChannel, true, false),
             MakeChannel("group", {}, Channel::kPrivateGroup, true, false),
             MakeChannel("left", {}, Channel::kPrivateGroup, false, false),
             MakeChannel("off", {}, Channel::kPrivateGroup, true, true)}),
      1);
  // Started after the save, so the trace holds the statement of the fetch alone. Its exact text
  // shows that SQL does the filtering and that kPrivateGroup is stored as 2.
  test::StatementTrace trace(handle());

  EXPECT_EQ(Ids(channels()->FetchChannelsFromCache(Channel::kPrivateGroup, true, false)),
            std::vector<std::string>{"group"});
  EXPECT_EQ(trace.Take(),
            std::vector<std::string>{"select * from Channels where channelType=2 AND joined=1 AND "
                                     "disabled=0"});
  EXPECT_EQ(Ids(channels()->FetchChannelsFromCache(Channel::kPrivateGroup, false, false)),
            std::vector<std::string>{"left"});
  EXPECT_EQ(Ids(channels()->FetchChannelsFromCache()),
            (std::vector<std::string>{"public", "group", "left", "off"}));

  ASSERT_TRUE(channels()->DeleteAllChannelsFromCache(2));
  EXPECT_TRUE(channels()->FetchChannelsFromCache().empty());
  EXPECT_EQ(channels()->LastTimestamp(), 2);
}

TEST_F(ChannelManagerCacheTest, MembersAsUsersAndInviteesFollowTheUserCache) {
  UserManager::Users team;
  for (const char* uid : {"u1", "u2", "u3", "u4"}) {
    team.push_back(std::make_unique<User>(ActiveUser(uid)));
  }
  users()->SaveUsersToCache(team, 1);  // with the support robot
  // "ghost" has no row in the user cache, so it is a member without a user to return. The member
  // u3 is listed before u1, which shows that the result follows the channel's order and not that
  // of the users.
  channels()->SaveChannelsToCache(Batch({MakeChannel("c1", {"u3", "ghost", "u1"}),
                                         MakeChannel("all", {"u1", "u2", "u3", "u4"})}),
                                  1);

  std::vector<std::string> member_uids;
  for (const auto& user : channels()->FetchMembersOfChannelFromCache("c1")) {
    member_uids.push_back(user->uid());
  }
  EXPECT_EQ(member_uids, (std::vector<std::string>{"u3", "u1"}));

  std::vector<std::string> invitees;
  for (const auto& user : users()->FetchInviteesFromCacheByChannel("c1")) {
    invitees.push_back(user->uid());
  }
  // Invitees are the cached users who are not members yet: u1 to u4 without u3 and u1 leaves u2
  // and u4.
  EXPECT_EQ(invitees, (std::vector<std::string>{"u2", "u4"}));
  EXPECT_TRUE(users()->FetchInviteesFromCacheByChannel("all").empty()) << "nor the robot";
  // An id without a member table rules nobody out, so all four users come back, and the robot is
  // still not among them.
  EXPECT_EQ(users()->FetchInviteesFromCacheByChannel("unknown").size(), 4u);
}

TEST_F(ChannelManagerCacheTest, HostileIdsStayData) {
  // Saving no users still writes the robot's row, which gives the count at the end of the test its
  // one row.
  users()->SaveUsersToCache({}, 1);
  // Read as SQL, this uid would turn a comparison into a condition that holds for every row.
  Channel hostile = MakeChannel(kHostileId, {"x' OR '1'='1"});
  channels()->SaveChannelsToCache(Batch({MakeChannel("bystander"), hostile}), 1);
  ASSERT_TRUE(channels()->InsertChannelIntoCache(hostile, 2));
  ASSERT_TRUE(channels()->UpdateChannelInCache(hostile, 2, true));
  EXPECT_EQ(MemberUids(channels()->FetchMembersOfChannelFromCache(hostile)),
            std::vector<std::string>{"x' OR '1'='1"});
  EXPECT_EQ(channels()->FetchChannelFromCacheByChannelId(kHostileId)->id(), kHostileId);
  // The text is looked up as an id and matches none. Had it been read as a condition, one of the
  // stored channels would have come back.
  EXPECT_EQ(channels()->FetchChannelFromCacheByChannelId("x' OR '1'='1"), nullptr);

  ASSERT_TRUE(channels()->DeleteChannelInCache(kHostileId, 3));
  EXPECT_EQ(Ids(channels()->FetchChannelsFromCache()), std::vector<std::string>{"bystander"});
  EXPECT_EQ(Query("SELECT count(*) FROM contacts"), "1") << "the robot row is still there";
}

// Another connection to the file (a replaced session still storing) finds
// its statements stale after each commit that changed the schema, and reads
// the whole schema again before it goes on: a batch makes its member tables
// in one such commit, whatever its size.
class SchemaChangeCounter {
 public:
  // Opens a second connection to the writer's file and compiles one statement on it, which is then
  // run after each commit of the writer. The Channels table must exist by then, and the writer
  // must outlive this object.
  explicit SchemaChangeCounter(sqlite3* writer) : writer_(writer) {
    EXPECT_EQ(sqlite3_open(sqlite3_db_filename(writer, "main"), &reader_), SQLITE_OK);
    EXPECT_EQ(sqlite3_prepare_v2(reader_, "SELECT count(*) FROM Channels", -1, &probe_, nullptr),
              SQLITE_OK);
    Probe();
    // SQLite calls this hook after a commit in WAL mode, once the write lock is released, so the
    // reader can query the file from inside it. A connection has room for one such hook, and this
    // one takes the place of the automatic checkpoint.
    sqlite3_wal_hook(writer_, &SchemaChangeCounter::OnCommit, this);
  }
  ~SchemaChangeCounter() {
    // Puts back the writer's own hook, its checkpoints.
    sqlite3_wal_autocheckpoint(writer_, 1000);
    // The statement goes first, since sqlite3_close refuses to close a connection that still has
    // one open.
    sqlite3_finalize(probe_);
    sqlite3_close(reader_);
  }
  // The writer's hook holds the address of this object, and a copy would close the same statement
  // and connection a second time.
  SchemaChangeCounter(const SchemaChangeCounter&) = delete;
  SchemaChangeCounter& operator=(const SchemaChangeCounter&) = delete;

  // The commits after which the reader had to read the schema again.
  int Take() { return sqlite3_stmt_status(probe_, SQLITE_STMTSTATUS_REPREPARE, 1); }

 private:
  static int OnCommit(void* context, sqlite3*, const char*, int) {
    // The hook's context is the counter itself. Another result than SQLITE_OK would surface as an
    // error of the statement that made the commit.
    static_cast<SchemaChangeCounter*>(context)->Probe();
    return SQLITE_OK;
  }
  // Stepping a statement compiled for an older schema makes SQLite compile it again and raise its
  // REPREPARE count, which Take reads and sets back to 0. The reset ends the read, so the next
  // probe sees the newest commit and not an old snapshot.
  void Probe() {
    EXPECT_EQ(sqlite3_step(probe_), SQLITE_ROW);
    sqlite3_reset(probe_);
  }

  sqlite3* writer_;
  sqlite3* reader_ = nullptr;
  sqlite3_stmt* probe_ = nullptr;
};

TEST_F(ChannelManagerCacheTest, ABatchMakesItsMemberTablesInOneSchemaChange) {
  // 3 and 600 channels have to give the same count of one, which shows that the number of schema
  // changes does not grow with the batch.
  for (const int count : {3, 600}) {
    SCOPED_TRACE(count);
    std::vector<Channel> list;
    for (int i = 0; i < count; ++i) {
      const std::string uid = "u" + std::to_string(i);
      // The count is part of the id, so the two rounds share no table: b3c0 to b3c2, then b600c0
      // to b600c599. For i = 1 the list names u1 twice, which must not upset the batch.
      list.push_back(
          MakeChannel("b" + std::to_string(count) + "c" + std::to_string(i), {"u1", uid}));
    }
    SchemaChangeCounter counter(handle());
    channels()->SaveChannelsToCache(Batch(list), 1);
    EXPECT_EQ(counter.Take(), 1);
    // The second save finds its tables in place. Its commits leave the schema as it is, so the
    // reader's statement stays valid.
    channels()->SaveChannelsToCache(Batch(list), 2);
    EXPECT_EQ(counter.Take(), 0) << "the tables are there";
    EXPECT_EQ(MemberUids(channels()->FetchMembersOfChannelFromCache(list.back())),
              (std::vector<std::string>{"u1", "u" + std::to_string(count - 1)}));
  }
}

// A replaced session still storing the same channels on its own connection:
// each store waits for the other's writes instead of losing its members.
TEST_F(ChannelManagerCacheTest, TwoSessionsOnOneFileBothKeepEveryMember) {
  // This pointer keeps the first session and its connection alive after the second has become the
  // default, so both can write to one file.
  const std::shared_ptr<Director> replaced = director_;
  director_ = test::InstallTestDirector(data_root_, "me");
  constexpr int kCount = 400;
  std::vector<Channel> mine;
  std::vector<Channel> theirs;
  // Both sides use the same 400 ids but different uids: t0 gets u1 and u2 from one and x0 from the
  // other. Adding 2 keeps the second uid from being u1 again.
  for (int i = 0; i < kCount; ++i) {
    const std::string id = "t" + std::to_string(i);
    mine.push_back(MakeChannel(id, {"u1", "u" + std::to_string(i + 2)}));
    theirs.push_back(MakeChannel(id, {"x" + std::to_string(i)}));
  }
  // Nothing sets an order between the two saves, so the checks below have to hold whichever gets
  // the lock first.
  std::thread old_session(
      [&] { replaced->channel_manager()->SaveChannelsToCache(Batch(theirs), 1); });
  channels()->SaveChannelsToCache(Batch(mine), 2);
  old_session.join();

  for (int i = 0; i < kCount; ++i) {
    std::vector<std::string> uids = MemberUids(channels()->FetchMembersOfChannelFromCache(mine[i]));
    // The rows stand in the order in which the two sessions came to write, which can differ from
    // channel to channel, so both lists are sorted before they are compared.
    std::sort(uids.begin(), uids.end());
    std::vector<std::string> expected{"u1", "u" + std::to_string(i + 2), "x" + std::to_string(i)};
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(uids, expected) << mine[i].id();
  }
}

TEST_F(ChannelManagerCacheTest, AnSQLiteFailureEndsTheOperationAndReleasesLockAndTransaction) {
  // Sets the stamp to 7 while the table is still there. The failing writes below carry 8 and 9, so
  // a stamp of 7 at the end shows that neither of them left its own.
  ASSERT_TRUE(channels()->InsertChannelIntoCache(MakeChannel("c1"), 7));
  ASSERT_EQ(sqlite3_exec(handle(), "DROP TABLE Channels", nullptr, nullptr, nullptr), SQLITE_OK);

  EXPECT_FALSE(channels()->InsertChannelIntoCache(MakeChannel("c2"), 8));
  channels()->SaveChannelsToCache(Batch({MakeChannel("c3")}), 9);
  // Reads on the missing table answer as an empty cache would, with an empty list and a null
  // pointer.
  EXPECT_TRUE(channels()->FetchChannelsFromCache().empty());
  EXPECT_EQ(channels()->FetchChannelFromCacheByChannelId("c1"), nullptr);

  EXPECT_EQ(channels()->LastTimestamp(), 7);
  // SQLite returns 0 here while a transaction is open, so another value shows that the failed
  // writes ended theirs.
  EXPECT_NE(sqlite3_get_autocommit(handle()), 0) << "no transaction left open";
  users()->SaveUsersToCache({}, 1);  // would deadlock if the mutex stayed taken
  EXPECT_TRUE(users()->FetchUserFromCacheByUid(ROBOT_UID));
}

}  // namespace
}  // namespace brixo
