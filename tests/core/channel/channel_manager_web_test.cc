/*
 * Runs the channel manager's web calls against a scripted service and checks the requests sent,
 * the answer given to the completion and the rows left in the cache. A test sets the answer for a
 * path, starts an operation and waits for its completion. An answer marked as held stays back
 * until Release, which leaves room to change the cache, the clock or the session while the call is
 * under way. Where a store itself has to be caught halfway, the test holds the database lock and
 * lets the other writers queue up behind it.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/channel/channel_manager.h"
#include "core/network/url_encoding.h"
#include "core/sql/sql_database.h"
#include "core/user/user_manager.h"
#include "core/utils/clock.h"
#include "core/utils/main_queue.h"
#include "support/database_holder.h"
#include "support/time_scale.h"
#include "tests/core/api/web_api_fixture.h"

namespace brixo::test {
namespace {

constexpr char kChannelsPath[] = "/api/channels";
constexpr char kCreatePath[] = "/api/channel";
// The id has to pass through two encodings, into the URL path and into SQL literals and table
// names, and its quote, spaces and semicolon matter in both.
constexpr char kHostileId[] = "c'; DROP TABLE contacts; --";

// This code is part of the body and separate from the HTTP status. The failure test sends the same
// body with a 404, and the call still has to fail.
const Json kAccepted = {{"code", 200}};

using Operation = std::function<void(ChannelManager::Completion)>;

struct Outcome {
  bool ok = false;
  std::string error;
};

// The id is percent-encoded while the action is added as it is, because its slash must remain a
// separator: "c1" and "/star" give "/api/channels/c1/star".
std::string PathOf(const std::string& channel_id, const std::string& action = "") {
  return std::string(kChannelsPath) + "/" + PercentEncode(channel_id) + action;
}

// One channel as the service describes it. In the cache "desc" becomes the topic text,
// "visibility" the channel type and a member's "display_name" the nickname, so u1 is stored as
// "Du1".
Json ChannelJson(const std::string& id, const std::vector<std::string>& uids) {
  Json members = Json::array();
  for (const std::string& uid : uids)
    members.push_back({{"uid", uid}, {"display_name", "D" + uid}});
  return {{"_id", id},
          {"name", "name-" + id},
          {"created_at", 1500},
          {"created_by", {{"uid", "u1"}}},
          {"joined", 1},
          {"visibility", 1},
          {"desc", "about " + id},
          {"members", members}};
}

// Differs from ChannelJson for the same id in type, topic, purpose and members, while name,
// creator and creation time agree. A test that has to tell the two apart by name therefore changes
// the name first.
Channel StoredChannel(const std::string& id) {
  Channel channel(id, "name-" + id, 1500, "u1", Channel::kPrivateGroup, true, false, false);
  channel.set_topic({"topic", "u1", 50});
  channel.set_purpose({"purpose", "u2", 60});
  channel.set_members({{"u2", true, "old"}});
  return channel;
}

class ChannelManagerWebTest : public WebApiTest {
 protected:
  void SetUp() override {
    WebApiTest::SetUp();
    // A failed assertion in the base SetUp ends that function alone, so it has to be checked here
    // before signing in.
    if (HasFatalFailure()) return;
    SignIn();
    // The clock source gives milliseconds while the stamps in the cache are seconds: now_seconds_
    // = 1000 is handed out as 1000000 and stored as 1000.
    Clock::SetSource([this] { return now_seconds_ * 1000; });
  }
  void TearDown() override {
    // The source captures this fixture, so it is taken out before the fixture goes away.
    Clock::SetSource({});
    WebApiTest::TearDown();
  }

  // These look up the default director or manager on each call and keep no pointer, since a test
  // that signs in again gets new ones.
  static ChannelManager* channels() { return ChannelManager::DefaultManager(); }
  static UserManager* users() { return UserManager::DefaultManager(); }
  static sqlite3* handle() { return Director::DefaultDirector()->main_db()->getHandle(); }

  // Starts the operation and waits until its completion has run. Calls are counted and not just
  // flagged, so that a completion that runs twice fails the test as well. The lambda writes to
  // locals of this function, so the wait has to come before the return.
  static Outcome Run(const Operation& operation) {
    int calls = 0;
    Outcome outcome;
    operation([&](bool ok, const std::string& error) {
      ++calls;
      outcome = {ok, error};
    });
    EXPECT_TRUE(CompletedOnce(calls));
    return outcome;
  }

  // Every column of every row, in row order; "" for NULL.
  static std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3_stmt* statement = nullptr;
    // A missing member table makes the statement fail to compile and gives the same empty list as
    // a table without rows, so an empty result alone does not prove that the table exists.
    if (sqlite3_prepare_v2(handle(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      return rows;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const unsigned char* text = sqlite3_column_text(statement, i);
        row += (i > 0 ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "");
      }
      rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return rows;
  }

  // The columns are id, name, creation time and creator, then text, creator and time of the topic,
  // the same three for the purpose, and last the type, joined, disabled and starred. In
  // "c1|name-c1|1500|u1|topic|u1|50|purpose|u2|60|2|1|0|0" the channel is a joined private group.
  static std::vector<std::string> ChannelRow(const std::string& id) {
    return Rows("SELECT * FROM Channels WHERE channelID=" + sql::lit(id));
  }

  // The id is part of a table name here, so the whole name is quoted as an identifier and not as a
  // literal. A row such as "u2|old|1" is the uid, the nickname and the active flag.
  static std::vector<std::string> MemberRows(const std::string& id) {
    return Rows("SELECT uid, nickname, isActive FROM " + sql::ident("c_mem_" + id));
  }

  // Gives the paths the same answer for all four methods, so a test need not know which method an
  // operation uses.
  void AnswerAll(const std::vector<std::string>& paths, const Json& fields) {
    for (const std::string& path : paths) {
      for (const char* method : {"PUT", "DELETE", "GET", "POST"}) Route(method, path, fields);
    }
  }

  int64_t now_seconds_ = 1000;
};

TEST_F(ChannelManagerWebTest, AListingReplacesTheCacheStampedWithTheStartOfTheCall) {
  // The bare 7 is no channel object, yet it counts as an element: the completion gets three
  // channels, and the store keeps a row with an empty id for it.
  Reply("GET", kChannelsPath,
        {{"code", 200}, {"data", {ChannelJson("c1", {"u1", "u2"}), 7, ChannelJson("c2", {})}}});
  {
    int calls = 0;
    channels()->GetChannels(false, [&](bool ok, const std::string&, ChannelManager::Channels c) {
      ++calls;
      EXPECT_TRUE(ok);
      EXPECT_EQ(c.size(), 3u);
    });
    ASSERT_TRUE(CompletedOnce(calls));
  }
  EXPECT_EQ(ChannelRow("").size(), 1u) << "an element that does not parse is kept, empty";
  EXPECT_EQ(channels()->FetchChannelsFromCache().size(), 3u);
  EXPECT_EQ(MemberRows("c1"), (std::vector<std::string>{"u1|Du1|1", "u2|Du2|1"}));
  EXPECT_EQ(channels()->LastTimestamp(), 1000);

  Route("GET", kChannelsPath,
        {{"hold", true}, {"body", {{"code", 200}, {"data", {ChannelJson("c1", {"u3"})}}}}});
  // The call starts at 2000 and its reply is let go at 3000. The stamp has to be 2000, because the
  // later time would claim to cover changes that the listing may not contain.
  now_seconds_ = 2000;
  int calls = 0;
  channels()->GetChannels(true, [&](bool ok, const std::string&, ChannelManager::Channels c) {
    ++calls;
    EXPECT_TRUE(ok);
    EXPECT_EQ(c.size(), 1u);
  });
  // Waiting for the held request makes sure that the call has started before the clock moves on.
  // Passing true asks for "filter=me", and false for "filter=all".
  EXPECT_EQ(WaitHeld(), "/api/channels?filter=me");
  now_seconds_ = 3000;
  Release("GET", kChannelsPath);
  ASSERT_TRUE(CompletedOnce(calls));

  ASSERT_EQ(channels()->FetchChannelsFromCache().size(), 1u);
  EXPECT_EQ(channels()->FetchChannelsFromCache()[0]->id(), "c1");
  // The listing removes channel rows it does not name, but member tables just gain rows: u1 and u2
  // stay beside u3, though the new answer lists u3 alone.
  EXPECT_EQ(MemberRows("c1"), (std::vector<std::string>{"u1|Du1|1", "u2|Du2|1", "u3|Du3|1"}));
  EXPECT_EQ(MemberRows("c2").size(), 0u);
  EXPECT_EQ(channels()->LastTimestamp(), 2000);

  // The clock stands at 3000 now, so the unchanged stamp of 2000 shows that a refused listing
  // writes nothing, not even its time.
  Reply("GET", kChannelsPath, {{"code", 1005}});
  calls = 0;
  channels()->GetChannels(false,
                          [&](bool ok, const std::string& error, ChannelManager::Channels c) {
                            ++calls;
                            EXPECT_FALSE(ok);
                            EXPECT_EQ(error, "PERMISSION_DENIED");
                            EXPECT_TRUE(c.empty());
                          });
  ASSERT_TRUE(CompletedOnce(calls));
  EXPECT_EQ(channels()->FetchChannelsFromCache().size(), 1u);
  EXPECT_EQ(channels()->LastTimestamp(), 2000);
}

// The listing's store waits behind a holder of the database; returns once the
// store asked for it (`waiters` threads wait in all).
bool StoreWaitsForTheDatabase(const Director& director, int waiters) {
  // The main queue runs during the wait, so work posted there goes on. The result is false if too
  // few threads are waiting when the time is up.
  return MainQueue::RunUntil([&] { return director.main_db_mutex().waiting() >= waiters; },
                             Scaled(std::chrono::seconds(10)));
}

// Live events while the listing is asked and while its store runs: each
// keeps what it wrote, a channel deleted live stays deleted though listed,
// and what nobody touched follows the listing.
TEST_F(ChannelManagerWebTest, AListingKeepsWhatLiveEventsStoredWhileItRan) {
  // All three start in the cache. Later c1 is renamed and c2 deleted by live events, while nothing
  // touches "stale".
  for (const char* id : {"c1", "c2", "stale"}) {
    ASSERT_TRUE(channels()->InsertChannelIntoCache(StoredChannel(id), 1));
  }
  Route("GET", kChannelsPath,
        {{"hold", true},
         {"body",
          {{"code", 200},
           {"data", {ChannelJson("c1", {"u1"}), ChannelJson("c2", {}), ChannelJson("c3", {})}}}}});
  int calls = 0;
  // Adds ok itself, so a failed completion leaves the counter at 0 and the single check with
  // CompletedOnce covers both the call and its success.
  channels()->GetChannels(false, [&](bool ok, const std::string&, auto) { calls += ok; });
  ASSERT_EQ(WaitHeld(), "/api/channels?filter=all");

  // The request is out and its answer fixed, so these three events contradict it: a new name for a
  // listed channel, the removal of another, and a channel that the answer does not know.
  Channel renamed = StoredChannel("c1");
  renamed.set_name("renamed live");
  ASSERT_TRUE(channels()->UpdateChannelInCache(renamed, 2));
  ASSERT_TRUE(channels()->DeleteChannelInCache("c2", 2));
  ASSERT_TRUE(channels()->InsertChannelIntoCache(StoredChannel("asked"), 2));

  const std::shared_ptr<Director> director = Director::SharedDefaultDirector();
  // The lock is taken before the reply is let go, so the store cannot write anything until both
  // waiters are in line.
  DatabaseHolder holder(Scaled(std::chrono::seconds(20)));
  Release("GET", kChannelsPath);
  ASSERT_TRUE(StoreWaitsForTheDatabase(*director, 1));
  // Asks after the store's first hold: lands between its member tables and its rows.
  std::thread live([&] { channels()->InsertChannelIntoCache(StoredChannel("storing"), 3); });
  // The lock may be released only when the live insert is waiting too; otherwise the store could
  // finish before the insert asks. StillHeld then confirms that the hold has not run out in the
  // meantime.
  ASSERT_TRUE(StoreWaitsForTheDatabase(*director, 2));
  ASSERT_TRUE(holder.StillHeld());
  holder.Release();
  live.join();
  ASSERT_TRUE(CompletedOnce(calls));

  std::vector<std::string> ids;
  for (const auto& channel : channels()->FetchChannelsFromCache()) ids.push_back(channel->id());
  std::sort(ids.begin(), ids.end());
  // "asked" and "storing" came from live inserts, c1 and c3 are in the listing, c2 stays deleted
  // although listed, and "stale" is gone because it was neither listed nor touched.
  EXPECT_EQ(ids, (std::vector<std::string>{"asked", "c1", "c3", "storing"}));
  EXPECT_EQ(channels()->FetchChannelFromCacheByChannelId("c1")->name(), "renamed live");

  // The next listing, asked after those events, is the whole truth again.
  Reply("GET", kChannelsPath, {{"code", 200}, {"data", {ChannelJson("c1", {})}}});
  calls = 0;
  channels()->GetChannels(false, [&](bool ok, const std::string&, auto) { calls += ok; });
  ASSERT_TRUE(CompletedOnce(calls));
  ASSERT_EQ(channels()->FetchChannelsFromCache().size(), 1u);
  EXPECT_EQ(channels()->FetchChannelFromCacheByChannelId("c1")->name(), "name-c1");
}

TEST_F(ChannelManagerWebTest, InvitationsSendUidOrUidsAndAddOnlyNewMembers) {
  UserManager::Users team;
  // u4 is the one team member in the user cache. The u3 invited below is unknown there, which
  // shows up in the nickname stored for each.
  team.push_back(std::make_unique<User>("u4", "dee", "Dee", "d@brixo.test", "", User::kRoleMember,
                                        User::kStateActive, false, "", "", "",
                                        User::kStatusOnline));
  users()->SaveUsersToCache(team, 1);
  ASSERT_TRUE(channels()->InsertChannelIntoCache(StoredChannel("c1"), 1));
  const std::string path = PathOf("c1", "/invite");
  Reply("PUT", path, kAccepted);

  Outcome outcome =
      Run([&](auto done) { channels()->InviteToChannel("c1", std::string("u3"), done); });
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(json::Text(RequestEvent("PUT", path), "body"), R"({"uid": "u3"})");

  outcome = Run([&](auto done) {
    channels()->InviteToChannel("c1", std::vector<std::string>{"u2", "u4"}, done);
  });
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(json::Text(RequestEvent("PUT", path), "body"), R"({"uids": ["u2", "u4"]})");
  // u2 was a member already and keeps the nickname "old". u3 has no cached user and gets an empty
  // one, while u4 takes "Dee" from the user cache.
  EXPECT_EQ(MemberRows("c1"), (std::vector<std::string>{"u2|old|1", "u3||1", "u4|Dee|1"}));

  outcome =
      Run([&](auto done) { channels()->InviteToChannel("c1", std::vector<std::string>{}, done); });
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, "INVALID_INPUT");
  EXPECT_EQ(RequestEvents().size(), 2u) << "an empty list is never sent";
  EXPECT_EQ(MemberRows("c1").size(), 3u);
  EXPECT_EQ(channels()->LastTimestamp(), 1) << "invitations write no time stamp";
}

TEST_F(ChannelManagerWebTest, EachOperationChangesOnlyItsFields) {
  ASSERT_TRUE(channels()->InsertChannelIntoCache(StoredChannel("c1"), 1));
  AnswerAll({PathOf("c1"), PathOf("c1", "/star"), PathOf("c1", "/unstar"), PathOf("c1", "/leave"),
             PathOf("c1", "/join"), PathOf("c1", "/disable"), PathOf("c1", "/active"),
             PathOf("c9", "/join"), PathOf("c1", "/archive")},
            {{"body", kAccepted}});
  const std::vector<std::string> stored = ChannelRow("c1");
  ASSERT_EQ(stored,
            (std::vector<std::string>{"c1|name-c1|1500|u1|topic|u1|50|purpose|u2|60|2|1|0|0"}));

  // The cases build on one another, so their order matters: each row is the one before with one
  // operation applied. Edit changes the name and the topic text and clears the topic's creator and
  // time, and the rows after it keep "about||0".
  const struct {
    const char* name;
    Operation operation;
    const char* row;
  } cases[] = {
      {"star", [](auto done) { channels()->StarChannel("c1", done); },
       "c1|name-c1|1500|u1|topic|u1|50|purpose|u2|60|2|1|0|1"},
      {"unstar", [](auto done) { channels()->UnstarChannel("c1", done); },
       "c1|name-c1|1500|u1|topic|u1|50|purpose|u2|60|2|1|0|0"},
      {"edit", [](auto done) { channels()->EditChannel("c1", "new", "about", done); },
       "c1|new|1500|u1|about||0|purpose|u2|60|2|1|0|0"},
      {"leave", [](auto done) { channels()->LeaveChannel("c1", done); },
       "c1|new|1500|u1|about||0|purpose|u2|60|2|0|0|0"},
      {"join", [](auto done) { channels()->JoinChannel("c1", done); },
       "c1|new|1500|u1|about||0|purpose|u2|60|2|1|0|0"},
      {"disable", [](auto done) { channels()->DisableGroup("c1", done); },
       "c1|new|1500|u1|about||0|purpose|u2|60|2|1|1|0"},
      {"enable", [](auto done) { channels()->EnableGroup("c1", done); },
       "c1|new|1500|u1|about||0|purpose|u2|60|2|1|0|0"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // Each case runs at a time of its own, so the stamp checked below must come from this
    // operation and not from the one before.
    ++now_seconds_;
    const Outcome outcome = Run(test.operation);
    EXPECT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(ChannelRow("c1"), std::vector<std::string>{test.row});
    EXPECT_EQ(channels()->LastTimestamp(), now_seconds_);
  }
  // The second text of an edit is sent as "desc" and stored as the topic.
  EXPECT_EQ(json::Text(RequestEvent("PUT", PathOf("c1")), "body"),
            R"({"desc": "about", "name": "new"})");

  // The service accepts the join, so the call succeeds, but the cache has no row for c9 to change
  // and must not make one up.
  EXPECT_TRUE(Run([](auto done) { channels()->JoinChannel("c9", done); }).ok);
  EXPECT_TRUE(ChannelRow("c9").empty()) << "an uncached channel stays uncached";

  EXPECT_TRUE(Run([](auto done) { channels()->ArchiveChannel("c1", done); }).ok);
  EXPECT_TRUE(ChannelRow("c1").empty());
  // Archiving has removed the row, so it is put back to give the delete something to remove.
  ASSERT_TRUE(channels()->InsertChannelIntoCache(StoredChannel("c1"), 1));
  EXPECT_TRUE(Run([](auto done) { channels()->DeleteChannel("c1", done); }).ok);
  RequestEvent("DELETE", PathOf("c1"));
  EXPECT_TRUE(ChannelRow("c1").empty());
  EXPECT_EQ(MemberRows("c1"), std::vector<std::string>{"u2|old|1"}) << "the member table stays";
}

TEST_F(ChannelManagerWebTest, CreatingStoresTheChannelStampedWithItsCreation) {
  Reply("POST", kCreatePath, {{"code", 200}, {"data", ChannelJson("c5", {"u1"})}});
  int calls = 0;
  channels()->CreateChannel("name-c5", "about c5", Channel::kPublicChannel, {},
                            [&](bool ok, const std::string&, std::unique_ptr<Channel> channel) {
                              ++calls;
                              EXPECT_TRUE(ok);
                              ASSERT_TRUE(channel);
                              EXPECT_EQ(channel->id(), "c5");
                            });
  ASSERT_TRUE(CompletedOnce(calls));
  // With nobody to invite, "default_uids" is sent as an empty string and not as an empty array.
  EXPECT_EQ(json::Text(RequestEvent("POST", kCreatePath), "body"),
            R"({"default_uids": "", "desc": "about c5", "name": "name-c5", "visibility": 1})");
  // The description becomes a topic without creator or time, and the purpose stays empty.
  EXPECT_EQ(ChannelRow("c5"),
            std::vector<std::string>{"c5|name-c5|1500|u1|about c5||0|||0|1|1|0|0"});
  EXPECT_EQ(MemberRows("c5"), std::vector<std::string>{"u1|Du1|1"});
  // The stamp is the channel's own created_at, 1500, while the test's clock stands at 1000.
  EXPECT_EQ(channels()->LastTimestamp(), 1500);
}

TEST_F(ChannelManagerWebTest, FailuresLeaveTheCacheAsItWas) {
  ASSERT_TRUE(channels()->InsertChannelIntoCache(StoredChannel("c1"), 1));
  // Takes in the channel rows, the members of c1, the stamp and the number of objects in the
  // schema. The last would give away a member table made for a channel whose creation failed.
  const auto snapshot = [] {
    std::vector<std::string> all = Rows("SELECT * FROM Channels");
    for (const std::string& row : MemberRows("c1")) all.push_back(row);
    all.push_back(std::to_string(channels()->LastTimestamp()));
    all.push_back(std::to_string(Rows("SELECT name FROM sqlite_master").size()));
    return all;
  };
  const std::vector<std::string> before = snapshot();
  const std::vector<std::string> paths = {PathOf("c1"),
                                          PathOf("c1", "/invite"),
                                          PathOf("c1", "/star"),
                                          PathOf("c1", "/leave"),
                                          PathOf("c1", "/archive"),
                                          kChannelsPath,
                                          kCreatePath};
  const std::vector<Operation> operations = {
      [](auto done) { channels()->StarChannel("c1", done); },
      [](auto done) { channels()->LeaveChannel("c1", done); },
      [](auto done) { channels()->ArchiveChannel("c1", done); },
      [](auto done) { channels()->DeleteChannel("c1", done); },
      [](auto done) { channels()->EditChannel("c1", "n", "d", done); },
      [](auto done) { channels()->InviteToChannel("c1", std::string("u9"), done); },
      [](auto done) {
        // Creating and listing hand a result to their completions, so they are wrapped here: the
        // wrapper checks that a failure brings no channel, then passes the rest on in the common
        // form.
        channels()->CreateChannel("n", "d", Channel::kPrivateGroup, {"u9"},
                                  [done](bool ok, const std::string& error, auto channel) {
                                    EXPECT_EQ(channel, nullptr);
                                    done(ok, error);
                                  });
      },
      [](auto done) {
        channels()->GetChannels(true, [done](bool ok, const std::string& error, auto listed) {
          EXPECT_TRUE(listed.empty());
          done(ok, error);
        });
      },
  };
  const struct {
    const char* name;
    std::function<void()> arrange;
    const char* error;  // null: the transport's text
  } failures[] = {
      {"not found",
       [&] {
         // The body says accepted while the HTTP status says not found. The status has to win, or
         // the operation would change the cache.
         AnswerAll(paths, {{"status", 404}, {"body", kAccepted}});
       },
       nullptr},
      {"refused by code",
       [&] {
         // The reverse case: HTTP reports success and the code in the body refuses.
         AnswerAll(paths, {{"status", 200}, {"body", {{"code", 1005}}}});
       },
       "PERMISSION_DENIED"},
      {"connection refused",
       [&] {
         // This stands last because the service goes on refusing connections afterwards, so a
         // round that needs an answer could not follow it.
         ASSERT_TRUE(json::Bool(
             service().Command({{"op", "set"}, {"accept", "refuse"}, {"port", "https"}}), "ok"));
       },
       nullptr},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.name);
    failure.arrange();
    for (const Operation& operation : operations) {
      // The clock moves before each run, so a stamp written by a failed operation would differ
      // from the one in the snapshot.
      ++now_seconds_;
      const Outcome outcome = Run(operation);
      EXPECT_FALSE(outcome.ok);
      if (failure.error) {
        EXPECT_EQ(outcome.error, failure.error);
      }
      EXPECT_EQ(snapshot(), before);
    }
  }
}

TEST_F(ChannelManagerWebTest, AHostileIdWorksThroughEveryOperation) {
  // Saving no users still stores the robot, the one row that the count of contacts at the end
  // expects.
  users()->SaveUsersToCache({}, 1);
  // The empty action is the path of the channel itself, which editing and deleting use. The others
  // are the endings that the operations below add to it.
  const std::vector<std::string> actions = {"",        "/join",    "/invite", "/leave", "/archive",
                                            "/active", "/disable", "/star",   "/unstar"};
  for (const std::string& action : actions) {
    for (const char* method : {"PUT", "DELETE"})
      Route(method, PathOf(kHostileId, action), {{"body", kAccepted}});
  }
  Reply("GET", kChannelsPath, {{"code", 200}, {"data", {ChannelJson(kHostileId, {"u1"})}}});
  Reply("POST", kCreatePath, {{"code", 200}, {"data", ChannelJson(kHostileId, {"u1"})}});

  int calls = 0;
  channels()->CreateChannel("n", "d", Channel::kPublicChannel, {"u1"},
                            [&](bool ok, const std::string&, auto) { calls += ok; });
  ASSERT_TRUE(CompletedOnce(calls));
  calls = 0;
  channels()->GetChannels(false, [&](bool ok, const std::string&, auto) { calls += ok; });
  ASSERT_TRUE(CompletedOnce(calls));

  const std::vector<Operation> operations = {
      [](auto done) { channels()->JoinChannel(kHostileId, done); },
      [](auto done) { channels()->StarChannel(kHostileId, done); },
      [](auto done) { channels()->UnstarChannel(kHostileId, done); },
      [](auto done) { channels()->DisableGroup(kHostileId, done); },
      [](auto done) { channels()->EnableGroup(kHostileId, done); },
      [](auto done) { channels()->EditChannel(kHostileId, "n", "d", done); },
      [](auto done) {
        channels()->InviteToChannel(kHostileId, std::vector<std::string>{"u2", "u3"}, done);
      },
      [](auto done) { channels()->LeaveChannel(kHostileId, done); },
  };
  for (const Operation& operation : operations) EXPECT_TRUE(Run(operation).ok);
  ASSERT_EQ(ChannelRow(kHostileId).size(), 1u);
  // u1 comes from the service's answers with its display name. u2 and u3 were invited without a
  // cached user, so their nicknames are empty. Leaving the channel, the last operation, removes no
  // member row.
  EXPECT_EQ(MemberRows(kHostileId), (std::vector<std::string>{"u1|Du1|1", "u2||1", "u3||1"}));
  // The robot is the one cached user and is not offered as an invitee, so the list is empty.
  EXPECT_EQ(users()->FetchInviteesFromCacheByChannel(kHostileId).size(), 0u);

  EXPECT_TRUE(Run([](auto done) { channels()->DeleteChannel(kHostileId, done); }).ok);
  EXPECT_TRUE(ChannelRow(kHostileId).empty());
  ASSERT_TRUE(channels()->InsertChannelIntoCache(StoredChannel(kHostileId), 1));
  EXPECT_TRUE(Run([](auto done) { channels()->ArchiveChannel(kHostileId, done); }).ok);
  EXPECT_TRUE(ChannelRow(kHostileId).empty());
  EXPECT_EQ(Rows("SELECT count(*) FROM contacts"), std::vector<std::string>{"1"});
}

TEST_F(ChannelManagerWebTest, AReplyForAReplacedSessionTouchesNoCache) {
  Route("GET", kChannelsPath,
        {{"hold", true}, {"body", {{"code", 200}, {"data", {ChannelJson("c1", {"u1"})}}}}});
  int calls = 0;
  Outcome outcome;
  channels()->GetChannels(false, [&](bool ok, const std::string& error, auto listed) {
    ++calls;
    outcome = {ok, error};
    EXPECT_TRUE(listed.empty());
  });
  // The request has to be at the service before the next sign-in, so that it surely belongs to the
  // first session.
  WaitHeld();
  SignIn();  // a new session, on a fresh data root
  Release("GET", kChannelsPath);

  ASSERT_TRUE(CompletedOnce(calls));
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, "session replaced");
  // channels() now means the manager of the new session, whose cache must not have received c1
  // from the old reply.
  EXPECT_TRUE(channels()->FetchChannelsFromCache().empty());
}

// The session changes while the listing is stored on its worker: the
// completion reports it, not the old team's channels.
TEST_F(ChannelManagerWebTest, AListingStoredAcrossASessionChangeReportsTheSessionReplaced) {
  Reply("GET", kChannelsPath, {{"code", 200}, {"data", {ChannelJson("c1", {"u1"})}}});
  const std::shared_ptr<Director> first = Director::SharedDefaultDirector();
  // The held lock stops the store before it can write, so the sign-in below surely falls in the
  // middle of it.
  DatabaseHolder holder(Scaled(std::chrono::seconds(20)));
  int calls = 0;
  Outcome outcome;
  size_t listed_count = 0;
  channels()->GetChannels(false, [&](bool ok, const std::string& error, auto listed) {
    ++calls;
    outcome = {ok, error};
    listed_count = listed.size();
  });
  ASSERT_TRUE(StoreWaitsForTheDatabase(*first, 1));
  // The reply was taken in while its session was still the current one. A look at the session on
  // arrival alone would therefore miss this change; it has to show in the completion, after the
  // store.
  SignIn();
  ASSERT_TRUE(holder.StillHeld());
  holder.Release();

  ASSERT_TRUE(CompletedOnce(calls));
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, "session replaced");
  EXPECT_EQ(listed_count, 0u);
  EXPECT_TRUE(channels()->FetchChannelsFromCache().empty());
}

// A reply that arrives after the user signed in again belongs to the session
// before: the accepted change must not reach the cache of the new one, even
// where both sessions share the data root.
TEST_F(ChannelManagerWebTest, ChangesAcceptedForAReplacedSessionTouchNoCache) {
  const struct {
    const char* name;
    const char* method;
    const char* action;
    Operation operation;
  } cases[] = {
      {"join", "PUT", "/join", [](auto done) { channels()->JoinChannel("c1", done); }},
      {"leave", "PUT", "/leave", [](auto done) { channels()->LeaveChannel("c1", done); }},
      {"star", "PUT", "/star", [](auto done) { channels()->StarChannel("c1", done); }},
      {"unstar", "PUT", "/unstar", [](auto done) { channels()->UnstarChannel("c1", done); }},
      {"enable", "PUT", "/active", [](auto done) { channels()->EnableGroup("c1", done); }},
      {"disable", "PUT", "/disable", [](auto done) { channels()->DisableGroup("c1", done); }},
      {"archive", "PUT", "/archive", [](auto done) { channels()->ArchiveChannel("c1", done); }},
      {"edit", "PUT", "", [](auto done) { channels()->EditChannel("c1", "new", "d", done); }},
      {"delete", "DELETE", "", [](auto done) { channels()->DeleteChannel("c1", done); }},
      {"invite", "PUT", "/invite",
       [](auto done) { channels()->InviteToChannel("c1", std::string("u9"), done); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a data root of its own, which its two sessions share, so no row is left over
    // from the case before.
    const std::string root = MakeTempDir("replaced");
    const std::shared_ptr<Director> first = InstallTestDirector(root);
    ASSERT_NE(first, nullptr);
    // The director is installed without SignIn, which would use a data root of its own, so the
    // token is set by hand.
    first->set_token(U1Token());
    // Every flag the other way round from what one of the operations sets.
    Channel stored = StoredChannel("c1");
    // For "join" the row starts with joined at 0, so a join written by mistake would turn it into
    // 1 and fail the comparison at the end of the round.
    stored.set_joined(std::string(c.name) == "join" ? false : true);
    stored.set_starred(std::string(c.name) == "unstar");
    stored.set_disabled(std::string(c.name) == "enable");
    ASSERT_TRUE(channels()->InsertChannelIntoCache(stored, 1));
    const std::vector<std::string> row = ChannelRow("c1");
    const std::vector<std::string> members = MemberRows("c1");

    const std::string path = PathOf("c1", c.action);
    Route(c.method, path, {{"hold", true}, {"body", kAccepted}});
    int calls = 0;
    Outcome outcome;
    c.operation([&](bool ok, const std::string& error) {
      ++calls;
      outcome = {ok, error};
    });
    // The request must be held before the session changes; if it went out later, the case would
    // not test a late reply.
    ASSERT_EQ(WaitHeld(), path);
    // Both sessions have the same file open, so a write caused by the old reply would show in the
    // rows read below, whichever connection made it.
    const std::shared_ptr<Director> second = InstallTestDirector(root);
    ASSERT_NE(second, nullptr);
    second->set_token(U1Token());
    Release(c.method, path);

    ASSERT_TRUE(CompletedOnce(calls));
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "session replaced");
    EXPECT_EQ(ChannelRow("c1"), row);
    EXPECT_EQ(MemberRows("c1"), members);
  }
}

}  // namespace
}  // namespace brixo::test
