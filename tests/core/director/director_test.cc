/*
 * Checks the life of a director: Init opens a database per team and user and sets up the shared
 * API settings and chat client, a later Init replaces that session, and the default slot holds one
 * director for the process. Some tests install a ready director into the slot, while others build
 * their own on a temporary root to control what is on disk beforehand. Database files are also
 * inspected from outside, with a separate SQLite connection or the file system. Connection results
 * arrive through the main queue, so those tests must run it themselves.
 */
#include "core/director/director.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "core/chat/chat_manager.h"
#include "core/chat/held_sends.h"
#include "core/sql/kv_table.h"
#include "core/sql/meta_table.h"
#include "core/sql/record_set.h"
#include "core/sql/sql_database.h"
#include "core/user/team.h"
#include "core/user/token.h"
#include "core/user/user.h"
#include "core/utils/check.h"
#include "core/utils/main_queue.h"
#include "core/utils/web_api_setting.h"
#include "core/xmpp/xmpp_client.h"
#include "support/test_director.h"
#include "support/test_environment.h"
#include "support/time_scale.h"

namespace brixo {
namespace {

using test::kExpectedWait;
using test::Scaled;

using Schemas = std::map<std::string, std::string>;

// Name and CREATE text of every table in the file, read over a connection of its own.
Schemas TableSchemas(const std::string& path) {
  Schemas schemas;
  sqlite3* handle = nullptr;
  // Opening read-only keeps a missing file from being created. A failed open gives an empty map,
  // which then fails the comparison in the test.
  if (sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    // sqlite3_exec takes a plain C callback, so the lambda captures nothing and gets the map
    // through the void pointer.
    sqlite3_exec(
        handle, "select name, sql from sqlite_master where type = 'table'",
        [](void* out, int, char** values, char**) {
          (*static_cast<Schemas*>(out))[values[0]] = values[1];
          // Zero asks for the next row; another value would stop the query early.
          return 0;
        },
        &schemas, nullptr);
  }
  // SQLite usually hands out a handle even when opening fails, so it is closed on both paths.
  // Closing null does nothing.
  sqlite3_close(handle);
  return schemas;
}

// Collects failed checks while it lives.
class CheckCapture {
 public:
  // The handler keeps a pointer to this object, so the object must stay where it is until the
  // destructor puts the earlier handler back. Nested captures have to end in reverse order.
  CheckCapture()
      : previous_(SetCheckHandler([this](const CheckFailure& f) { failures_.push_back(f); })) {}
  ~CheckCapture() { SetCheckHandler(previous_); }
  const std::vector<CheckFailure>& failures() const { return failures_; }

 private:
  // Declared ahead of previous_ because members are built in this order: the list must exist
  // before the handler that fills it is installed.
  std::vector<CheckFailure> failures_;
  CheckHandler previous_;
};

// Signs in with a fixed name, token and device, so a test varies only the root and the two ids
// that become folders below it. Returns what Init returns.
bool InitOn(Director& director, const std::string& root, const std::string& team_id,
            const std::string& uid) {
  const User me(uid, "bob", "Bob", "", "", User::kStateActive, false);
  const Token token(uid, "t", "x", "s");
  return director.Init(me, Team(team_id, "acme", "Acme"), 0, token, root, "", "dev", "1",
                       "APPSTORE");
}

class DirectorTest : public ::testing::Test {
 protected:
  // Also covers a test that stops early on a failed assertion. Clearing a slot that is already
  // empty changes nothing.
  void TearDown() override { Director::ResetDefaultDirector(nullptr); }
};

TEST_F(DirectorTest, InitCreatesTheUserDatabaseWithEveryTable) {
  auto director = test::InstallTestDirector();
  const std::string folder = test::TempRoot() + "/XDG_DATA_HOME/Brixo/t1/u1";
  ASSERT_TRUE(std::filesystem::exists(folder + "/Brixo.db")) << folder;
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  // Only the owner may enter the folder. The mask drops the file type bits, which st_mode holds as
  // well.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // SQLite stores the CREATE text much as it was written but leaves out IF NOT EXISTS. The whole
  // map is compared, so an extra table, a missing one or a reworded column fails, and a schema
  // change has to be repeated here.
  const Schemas expected = {
      {"metaTable",
       "CREATE TABLE metaTable (_ID INTEGER PRIMARY KEY, version INTEGER NOT NULL, "
       "compatitableVersion INTEGER NOT NULL)"},
      {"kvTable", "CREATE TABLE kvTable (key TEXT PRIMARY KEY, value TEXT NOT NULL)"},
      {"contacts",
       "CREATE TABLE contacts (userID TEXT PRIMARY KEY, username TEXT NOT NULL, displayName "
       "TEXT, email TEXT, headerURL TEXT, status INTEGER, state INTEGER, role INTEGER, deleted "
       "INTEGER, phoneNumber TEXT, department TEXT, jobTitle TEXT)"},
      {"userPreferences",
       "CREATE TABLE userPreferences (userID TEXT PRIMARY KEY, preferenceJson TEXT NOT NULL)"},
      {"menus",
       "CREATE TABLE menus (menuId TEXT PRIMARY KEY, menuName TEXT NOT NULL, menuResponseType "
       "INTEGER NOT NULL, menuPosition INTEGER NOT NULL, menuParentId TEXT, menuUrl TEXT, uid "
       "TEXT NOT NULL, serviceId TEXT NOT NULL)"},
      {"Channels",
       "CREATE TABLE Channels (channelID TEXT PRIMARY KEY, name TEXT NOT NULL, createdAt "
       "INTEGER, creatorUID TEXT NOT NULL, topic TEXT, topicCreatorUID TEXT, topicLastSetAt "
       "INTEGER, purpose TEXT, purposeCreatorUID TEXT, purposeLastSetAt INTEGER, channelType "
       "INTEGER, joined INTEGER, disabled INTEGER, starred INTEGER)"},
      {"sessions",
       "CREATE TABLE sessions (IMID TEXT PRIMARY KEY, fromUid TEXT NOT NULL, toUid TEXT NOT "
       "NULL, createdAt INTEGER, creatorUid TEXT NOT NULL, starred INTEGER)"},
      {"Drafts",
       "CREATE TABLE Drafts (channelId TEXT PRIMARY KEY, content TEXT, timestamp INTEGER NOT "
       "NULL)"},
      {"HeldSends", "CREATE TABLE HeldSends (messageId TEXT PRIMARY KEY, channelId TEXT NOT NULL)"},
      {"LocalMessageQueue",
       "CREATE TABLE LocalMessageQueue (messageId TEXT PRIMARY KEY, fromId TEXT NOT NULL, toId "
       "TEXT NOT NULL, sessionId TEXT, content TEXT, attachment TEXT, channelType INTEGER NOT "
       "NULL, timestamp INTEGER NOT NULL, type INTEGER NOT NULL, senderType INTEGER NOT NULL, "
       "visible INTEGER NOT NULL, markdown INTEGER NOT NULL, read INTEGER NOT NULL, uid TEXT "
       "NOT NULL, entityJson TEXT, isStarred INTEGER NOT NULL, preview TEXT NOT NULL, state "
       "INTEGER NOT NULL)"},
      {"localComments",
       "CREATE TABLE localComments (commentID TEXT PRIMARY KEY, content TEXT NOT NULL, "
       "creatorUID TEXT NOT NULL, entityID TEXT NOT NULL, createdAt INTEGER NOT NULL)"},
      {"services",
       "CREATE TABLE services (serviceID TEXT PRIMARY KEY, displayName TEXT NOT NULL, "
       "avatarURL TEXT NOT NULL)"},
      {"calls",
       "CREATE TABLE calls (callID TEXT PRIMARY KEY, type INTEGER NOT NULL, uids TEXT, phones "
       "TEXT, isAcceptedTime INTEGER NOT NULL, numMissed INTEGER NOT NULL, lastCalledAt "
       "INTEGER NOT NULL)"},
      {"callingSessions",
       "CREATE TABLE callingSessions (_ID INTEGER PRIMARY KEY, startedAt INTEGER NOT NULL, "
       "talkTime INTEGER NOT NULL, type INTEGER NOT NULL, accepted INTEGER NOT NULL, callID "
       "TEXT)"},
      {"bill",
       "CREATE TABLE bill (uid TEXT PRIMARY KEY, basicTime INTEGER NOT NULL, additionalTime "
       "INTEGER NOT NULL, remainingTime INTEGER NOT NULL, startedAt INTEGER NOT NULL)"},
  };
  EXPECT_EQ(TableSchemas(folder + "/Brixo.db"), expected);

  // The write-ahead journal with normal syncing; its files take the database's mode.
  const auto pragma = [&](const char* name) {
    const sql::FieldSet column(std::vector<sql::Field>{sql::Field("value", sql::kTypeText)});
    sql::RecordSet value(director->main_db()->getHandle(), column);
    value.query(std::string("PRAGMA ") + name);
    return value.getTopRecordFirstValue() ? value.getTopRecordFirstValue()->asString() : "";
  };
  EXPECT_EQ(pragma("journal_mode"), "wal");
  EXPECT_EQ(pragma("synchronous"), "1");
  ASSERT_EQ(stat((folder + "/Brixo.db").c_str(), &info), 0);
  const mode_t database_mode = info.st_mode & 0777;
  // Both files are there because the director still has the database open in write-ahead mode.
  for (const char* suffix : {"-wal", "-shm"}) {
    ASSERT_EQ(stat((folder + "/Brixo.db" + suffix).c_str(), &info), 0) << suffix;
    EXPECT_EQ(info.st_mode & 0777, database_mode) << suffix;
  }
  // A new file starts with both versions at 9 and does not count as outdated. The test of a second
  // Init shows the other case, with a stored 7.
  EXPECT_EQ(director->meta_table()->GetVersion(), 9);
  EXPECT_EQ(director->meta_table()->GetCompatibleVersion(), 9);
  EXPECT_FALSE(director->IsLocalCacheDepreacted());
  EXPECT_EQ(director->data_root(), test::TempRoot() + "/XDG_DATA_HOME/Brixo");
}

// The end of a session copies nothing into the file and waits for no disk:
// its log stays beside the file, and the next session reads all of it.
TEST_F(DirectorTest, TheSessionsEndLeavesItsLogAndTheNextSessionReadsIt) {
  const std::string root = test::MakeTempDir("log_left");
  const std::string path = root + "/t1/u1/Brixo.db";
  {
    // The block is the first session. At its end held goes before the director, whose database
    // handle it uses.
    Director director;
    ASSERT_TRUE(InitOn(director, root, "t1", "u1"));
    HeldSends held(director.main_db()->getHandle());
    ASSERT_TRUE(held.CreateIfMissing());
    ASSERT_TRUE(held.Add("typed-1", "c1"));
    ASSERT_TRUE(held.Add("typed-2", "c1"));
    ASSERT_TRUE(director.kv_table()->Set("draft", "typed before the quit"));
  }
  // SQLite by default copies the log into the database and deletes it when the last connection
  // closes. A log that is still there with content shows that this step was left out.
  ASSERT_TRUE(std::filesystem::exists(path + "-wal"));
  EXPECT_GT(std::filesystem::file_size(path + "-wal"), 0u);

  Director next;
  ASSERT_TRUE(InitOn(next, root, "t1", "u1"));
  HeldSends held(next.main_db()->getHandle());
  const std::vector<std::pair<std::string, std::string>> expected{{"typed-1", "c1"},
                                                                  {"typed-2", "c1"}};
  // Comparing vectors checks the order too: the ids must come back as they were added.
  EXPECT_EQ(held.InOrder(), expected);
  std::string draft;
  ASSERT_TRUE(next.kv_table()->Get("draft", &draft));
  EXPECT_EQ(draft, "typed before the quit");
}

TEST_F(DirectorTest, SecondInitReplacesTheSessionAndKeepsAStoredVersion) {
  const std::string root = test::MakeTempDir("second");
  Director director;
  ASSERT_TRUE(InitOn(director, root, "t1", "u1"));
  // Stands for a file written by an older build: 7 is below the 9 that a new database gets.
  director.meta_table()->SetVersion(7);
  const WebApiSetting* first_setting = WebApiSetting::GetInstance();
  // Holding the first client keeps its address in use, so the second client cannot get the same
  // one and the comparison below is sound.
  const std::shared_ptr<XmppClient> first_client = XmppClient::SharedClient();

  const User me("u1", "carol", "Carol", "", "", User::kStateActive, false);
  // Team and user ids are the same as before, so this opens the same database file, while names,
  // token, device, client version and store all differ.
  ASSERT_TRUE(director.Init(me, Team("t1", "other", "Other"), 2, Token("u1", "t2", "x2", "s2"),
                            root, "", "dev-2", "2", "BETA"));

  EXPECT_EQ(director.me()->username(), "carol");
  EXPECT_EQ(director.current_team()->subdomain(), "other");
  EXPECT_EQ(director.token()->token(), "t2");
  EXPECT_EQ(director.device_id(), "dev-2");
  // Init keeps the stored 7 instead of raising it to 9, and that is what makes the cache report
  // itself as outdated on the next line.
  EXPECT_EQ(director.meta_table()->GetVersion(), 7);
  EXPECT_TRUE(director.IsLocalCacheDepreacted());
  EXPECT_NE(WebApiSetting::GetInstance(), first_setting);
  EXPECT_EQ(WebApiSetting::GetInstance()->client_version(), "2");
  EXPECT_EQ(WebApiSetting::GetInstance()->device_id(), "dev-2");
  EXPECT_EQ(WebApiSetting::GetInstance()->store_from(), "BETA");
  const std::shared_ptr<XmppClient> client = XmppClient::SharedClient();
  EXPECT_NE(client, first_client);
  EXPECT_EQ(client->jid(), "u1@brixo.test");
  EXPECT_EQ(client->resource(), "dev-2");
  EXPECT_EQ(client->timeoutSeconds, 59u);
  EXPECT_TRUE(client->autoReconnect);
  // The voice folder does not follow the root given to Init; it stays under the default data
  // folder.
  EXPECT_EQ(director.chat_manager()->voiceRoot, test::TempRoot() + "/XDG_DATA_HOME/Brixo");
}

TEST_F(DirectorTest, ConnectSetsTheTimeOutAndReportsFailureOnTheMainQueue) {
  auto director = test::InstallTestDirector();
  const std::string host = director->XmppHost();
  EXPECT_TRUE(std::regex_match(host, std::regex(R"(^x[123]\.brixo\.test$)"))) << host;

  EXPECT_EQ(XmppClient::SharedClient()->timeoutSeconds, 59u);
  // An empty completion is accepted. The new limit is visible as soon as Connect returns, before
  // the main queue runs.
  director->Connect(30, Director::SignInCompletion());
  EXPECT_EQ(XmppClient::SharedClient()->timeoutSeconds, 30u);

  std::optional<bool> result;
  bool on_main_thread = false;
  director->Connect(1, [&](bool ok) {
    result = ok;
    on_main_thread = MainQueue::IsMainThread();
  });
  // The completion is delivered only while the main queue runs, so the test has to pump it. The
  // optional tells a reported failure from no answer yet.
  ASSERT_TRUE(MainQueue::RunUntil([&] { return result.has_value(); }, Scaled(kExpectedWait)));
  EXPECT_FALSE(*result);
  EXPECT_TRUE(on_main_thread);
  EXPECT_EQ(director->XmppHost(), host) << "fixed for the life of the client";
}

TEST_F(DirectorTest, ReconnectAnswersOnceAfterDisconnectAndSignInTimeOuts) {
  auto director = test::InstallTestDirector();
  // No time is allowed for signing in, so the attempt fails without the usual 59 seconds of
  // waiting.
  XmppClient::SharedClient()->timeoutSeconds = 0;
  int calls = 0;
  director->Reconnect([&](bool ok) {
    EXPECT_FALSE(ok);
    ++calls;
  });
  ASSERT_TRUE(MainQueue::RunUntil([&] { return calls > 0; }, Scaled(kExpectedWait)));
  // RunUntil returns at the first answer. Draining the queue gives a second one, already posted,
  // the chance to be counted.
  MainQueue::RunUntilIdle();
  EXPECT_EQ(calls, 1);
}

TEST_F(DirectorTest, DefaultSlotOwnsTheDirectorAndCountsChanges) {
  auto director = test::InstallTestDirector();
  // A weak pointer watches the director without keeping it alive, so expired() tells exactly when
  // the last owner lets go.
  std::weak_ptr<Director> first = director;
  const uint64_t installed = Director::Generation();
  EXPECT_EQ(Director::DefaultDirector(), director.get());

  Director::ResetDefaultDirector(Director::SharedDefaultDirector());
  EXPECT_EQ(Director::Generation(), installed) << "re-installing keeps the director";
  director.reset();
  EXPECT_FALSE(first.expired()) << "the slot owns it";

  std::shared_ptr<Director> held = Director::SharedDefaultDirector();
  Director::ResetDefaultDirector(std::make_shared<Director>());
  // The count moves only when the slot's content changes. From n it stays n when the same director
  // is installed again, becomes n + 1 with the new director and n + 2 when the slot is emptied,
  // and emptying it again leaves n + 2.
  EXPECT_EQ(Director::Generation(), installed + 1);
  EXPECT_FALSE(first.expired()) << "a strong reference keeps a replaced director";
  held.reset();
  EXPECT_TRUE(first.expired());

  std::weak_ptr<Director> second = Director::SharedDefaultDirector();
  Director::ResetDefaultDirector(nullptr);
  EXPECT_TRUE(second.expired());
  EXPECT_EQ(Director::DefaultDirector(), nullptr);
  EXPECT_EQ(Director::Generation(), installed + 2);
  Director::ResetDefaultDirector(nullptr);
  EXPECT_EQ(Director::Generation(), installed + 2);
}

TEST_F(DirectorTest, RootThatIsAFileFailsWithTheStartUpCheck) {
  const std::string root = test::MakeTempDir("file-root") + "/root";
  // The temporary stream is closed at the end of this statement, so the file exists before Init
  // tries to make folders below it.
  std::ofstream(root) << "not a folder";
  // Comes before the director, so it is destroyed after it and also catches checks that fail while
  // the director is torn down.
  CheckCapture checks;
  Director director;
  EXPECT_FALSE(InitOn(director, root, "t1", "u1"));
  // Fatal, because front() on an empty list is undefined.
  ASSERT_FALSE(checks.failures().empty());
  EXPECT_EQ(checks.failures().front().function, "InitAllObjectManagers");
  EXPECT_EQ(checks.failures().front().file, "core/director/director");
  EXPECT_EQ(checks.failures().front().expression, "success");
  // No managers are left behind after a failed start, so callers must heed the result of Init
  // before using them.
  EXPECT_EQ(director.user_manager(), nullptr);
}

TEST_F(DirectorTest, IdsThatLeaveTheRootAreRefused) {
  const std::string parent = test::MakeTempDir("escape");
  const std::string root = parent + "/root";
  // The pairs cover a team id that climbs out, a user id that is just the parent folder, an empty
  // id and an id with a separator inside.
  for (const auto& [team_id, uid] : std::vector<std::pair<std::string, std::string>>{
           {"../x", "u1"}, {"t1", ".."}, {"", "u1"}, {"t1", "a/b"}}) {
    // A new capture for each pair makes the count of one apply to that pair alone.
    CheckCapture checks;
    Director director;
    EXPECT_FALSE(InitOn(director, root, team_id, uid)) << team_id << " " << uid;
    EXPECT_EQ(checks.failures().size(), 1u);
  }
  // Lists the parent and not the root, since ../x would land beside the root. An empty list also
  // shows that the root itself was not created.
  EXPECT_EQ(test::FolderEntries(parent), std::vector<std::string>{}) << "nothing written";
}

TEST_F(DirectorTest, ATableWithOtherColumnsIsLeftAsItIs) {
  const std::string root = test::MakeTempDir("foreign");
  const std::string folder = root + "/t1/u1";
  std::filesystem::create_directories(folder);
  {
    // This connection lives only inside the block, so the prepared file is in place before the
    // director opens it.
    sql::Database database;
    database.open(folder + "/Brixo.db");
    sqlite3_exec(database.getHandle(), "CREATE TABLE contacts (other TEXT)", nullptr, nullptr,
                 nullptr);
  }
  Director director;
  ASSERT_TRUE(InitOn(director, root, "t1", "u1"));
  // Init succeeded although the columns do not match, so its result says nothing about the shape
  // of existing tables. If the table were gone, the map would give an empty string and the check
  // would fail.
  EXPECT_EQ(TableSchemas(folder + "/Brixo.db")["contacts"], "CREATE TABLE contacts (other TEXT)");
}

TEST(DirectorPermissionTest, BitTestOnTheMask) {
  struct Case {
    int64_t mask;
    Permission permission;
    bool expected;
  };
  // Mask 2 does not grant the service permission but 0x4002 does, so bit 14 is needed for it. In
  // the last case mask and permission share only the sign bit: their AND is nonzero but negative,
  // and the answer must be false.
  for (const Case& c : std::vector<Case>{
           {0, kPermissionCreateChannel, false},
           {0, kPermissionConfigureServices, false},
           {2, kPermissionConfigureServices, false},
           {0x4002, kPermissionCreateChannel, true},
           {0x4002, kPermissionConfigureServices, true},
           {INT64_MIN, static_cast<Permission>(INT64_MIN), false},
       }) {
    // Never initialised: the permission check depends on the mask alone and needs no session.
    Director director;
    director.set_permission(c.mask);
    EXPECT_EQ(director.HasPermission(c.permission), c.expected) << c.mask;
  }
}

}  // namespace
}  // namespace brixo
