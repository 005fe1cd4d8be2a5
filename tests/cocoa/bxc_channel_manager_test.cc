#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cocoa/BXCChannel.h"
#include "cocoa/BXCChannelManager.h"
#include "cocoa/BXCUserManager.h"
#include "cocoa/Utils/BXCUtils.h"
#include "core/channel/channel.h"
#include "core/channel/channel_manager.h"
#include "core/director/director.h"
#include "core/sql/sql_common.h"
#include "core/sql/sql_database.h"
#include "tests/cocoa/bxc_session_fixture.h"
#include "tests/core/chat/database_rows.h"

namespace brixo::test {
namespace {

// A listed channel as the server sends it.
Json ChannelJson(const std::string& id, int visibility, bool joined, bool disabled) {
  return {{"_id", id},
          {"name", "name-" + id},
          {"created_at", 1500},
          {"created_by", {{"uid", "u1"}}},
          {"joined", joined ? 1 : 0},
          {"disabled", disabled ? 1 : 0},
          {"visibility", visibility}};
}

std::vector<std::string> Ids(const BXCChannelManager::Channels& channels) {
  std::vector<std::string> ids;
  for (const auto& channel : channels) ids.push_back(channel->channelID());
  return ids;
}

class BXCChannelManagerTest : public BXCSessionTest {
 protected:
  void SetUp() override {
    BXCSessionTest::SetUp();
    if (HasFatalFailure()) return;
    director_ = SignIn("u1");
    ASSERT_NE(director_, nullptr);
    channels_ = BXCChannelManager::defaultManager();
    ASSERT_NE(channels_, nullptr);
    ASSERT_EQ(channels_, director_->channelManager());
    BXCUserManager::defaultManager()->saveUserListToCache({User("u2"), User("u3")});
    EmptyChannelCache();
  }

  void TearDown() override {
    channels_.reset();
    director_.reset();
    BXCSessionTest::TearDown();
  }

  // Earlier tests of this program signed in as the same user.
  static void EmptyChannelCache() {
    Director::DefaultDirector()->channel_manager()->DeleteAllChannelsFromCache(0);
    sqlite3* handle = Director::DefaultDirector()->main_db()->getHandle();
    for (const auto& row : Select("SELECT name FROM sqlite_master WHERE name LIKE 'c\\_mem\\_%' "
                                  "ESCAPE '\\' AND type = 'table'")) {
      const std::lock_guard lock(Director::DefaultDirector()->main_db_mutex());
      ASSERT_EQ(sqlite3_exec(handle, ("DROP TABLE " + sql::ident(row[0])).c_str(), nullptr, nullptr,
                             nullptr),
                SQLITE_OK);
    }
  }

  // The database file as it is on disk.
  static Rows Select(const std::string& sql) {
    sqlite3* handle = Director::DefaultDirector()->main_db()->getHandle();
    return QueryRows(sqlite3_db_filename(handle, "main"), sql);
  }

  static Rows ChannelRow(const std::string& id) {
    return Select(
        "SELECT channelType, topic, topicCreatorUID, topicLastSetAt, starred FROM Channels "
        "WHERE channelID=" +
        sql::lit(id));
  }

  // Adds a member row to the channel's table, as a listing would.
  static void AddMemberRow(const std::string& channel_id, const std::string& uid) {
    brixo::Channel channel(channel_id, "n", 0, "u1", brixo::Channel::kPublicChannel, true, false,
                           false);
    channel.set_members({{uid, true, "nick"}});
    // A stored row stays as it is; the members are added either way.
    ASSERT_TRUE(Director::DefaultDirector()->channel_manager()->InsertChannelIntoCache(channel, 1));
  }

  std::shared_ptr<BXCDirector> director_;
  std::shared_ptr<BXCChannelManager> channels_;
};

TEST_F(BXCChannelManagerTest, CreateSendsEmptyTextsForNilAndVisibility2ForAGroup) {
  Reply("POST", "/api/channel", {{"code", 200}, {"data", ChannelJson("g1", 2, true, false)}});
  BXCOutcome outcome;
  const auto created = RunFor<std::shared_ptr<BXCChannel>>(
      [&](auto success, auto failure) {
        channels_->createChannelWithName("n", "", false, {}, success, failure);
      },
      &outcome);
  EXPECT_EQ(outcome.successes, 1) << outcome.error.localizedDescription;
  const Json request = RequestEvent("POST", "/api/channel");
  EXPECT_EQ(json::Text(request, "body"),
            R"({"default_uids": "", "desc": "", "name": "n", "visibility": 2})");
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->channelID(), "g1");
  EXPECT_FALSE(created->isPublicChannel());
  EXPECT_NE(channels_->fetchChannelFromCacheByID("g1"), nullptr);
}

TEST_F(BXCChannelManagerTest, ListingKeepsTheServersOrderAndFillsTheCache) {
  Reply("GET", "/api/channels",
        {{"code", 200},
         {"data",
          {ChannelJson("c3", 1, true, false), ChannelJson("c1", 1, false, false),
           ChannelJson("c2", 2, true, false), ChannelJson("c4", 1, true, true),
           ChannelJson("c5", 1, true, false)}}});
  BXCOutcome outcome;
  const auto listed = RunFor<BXCChannelManager::Channels>(
      [&](auto success, auto failure) { channels_->listChannels(success, failure); }, &outcome);
  EXPECT_EQ(outcome.successes, 1) << outcome.error.localizedDescription;
  RequestEvent("GET", "/api/channels?filter=me");
  const std::vector<std::string> order{"c3", "c1", "c2", "c4", "c5"};
  EXPECT_EQ(Ids(listed), order);
  EXPECT_EQ(Ids(channels_->fetchChannelsFromCache()), order);
  EXPECT_EQ(Ids(channels_->fetchChannelsFromCacheByVisibility(true, true, false)),
            (std::vector<std::string>{"c3", "c5"}));
  EXPECT_EQ(channels_->fetchChannelFromCacheByID("c9"), nullptr);

  EXPECT_EQ(Run<BXCChannelManager::Channels>([&](auto success, auto failure) {
              channels_->listAllChannels(success, failure);
            }).successes,
            1);
  RequestEvent("GET", "/api/channels?filter=all");
}

TEST_F(BXCChannelManagerTest, FailuresCarryTheRepliesTextAndLeaveTheCache) {
  channels_->saveChannelToCache(
      *BXCChannel::createWithChannelID("c1", "one", 1, "u1", true, false, false, false));
  Reply("PUT", "/api/channels/c1/join", {{"code", 404}});
  const BXCOutcome join = Run(
      [&](auto success, auto failure) { channels_->joinChannelWithID("c1", success, failure); });
  EXPECT_EQ(join.failures, 1);
  EXPECT_EQ(join.error, kNotFound);
  EXPECT_FALSE(channels_->fetchChannelFromCacheByID("c1")->isJoined());

  Reply("PUT", "/api/channels/c1/join", {{"code", 200}});
  EXPECT_EQ(Run([&](auto success, auto failure) {
              channels_->joinChannelWithID("c1", success, failure);
            }).successes,
            1);
  EXPECT_TRUE(channels_->fetchChannelFromCacheByID("c1")->isJoined());

  const size_t requests = RequestEvents().size();
  const BXCOutcome invite = Run([&](auto success, auto failure) {
    channels_->inviteUsersByUIDs({}, "c1", success, failure);
  });
  EXPECT_EQ(invite.failures, 1);
  EXPECT_EQ(invite.error, (BXCError{BXC_OS_STATUS_ERROR_DOMAIN, 200, "INVALID_INPUT"}));
  EXPECT_EQ(RequestEvents().size(), requests) << "an empty invitation is not sent";
}

TEST_F(BXCChannelManagerTest, WrapperFieldsAndWhatTheCacheStoresOfThem) {
  EXPECT_EQ(
      BXCChannel::createWithChannelID("c1", "n", 1.9, "u1", true, true, false, false)->createTime(),
      1.0);
  EXPECT_TRUE(BXCChannel::createWithChannelID("a", "团队公告", 0, "u1", true, true, false, false)
                  ->isGeneral());
  EXPECT_FALSE(
      BXCChannel::createWithChannelID("b", "公告", 0, "u1", true, true, false, false)->isGeneral());

  const auto group = BXCChannel::createWithChannelID("g1", "g", 5, "u1", false, true, false, false);
  EXPECT_FALSE(group->isPublicChannel());
  channels_->saveChannelToCache(*group);
  ASSERT_EQ(ChannelRow("g1").size(), 1u);
  EXPECT_EQ(ChannelRow("g1")[0][0], "2");

  brixo::Channel core("t1", "topic", 7, "u2", brixo::Channel::kPublicChannel, true, false, false);
  core.set_topic({"the topic", "u1", 1234});
  core.set_purpose({"the purpose", "u1", 1234});
  ASSERT_TRUE(Director::DefaultDirector()->channel_manager()->InsertChannelIntoCache(core, 1));
  const auto topical = BXCChannel::channelFromCoreChannel(core);
  EXPECT_EQ(topical->topic(), "the topic");
  EXPECT_EQ(topical->purpose(), "the purpose");
  topical->setStarred(true);
  EXPECT_TRUE(topical->isStarred());
  channels_->updateChannelInCache(*topical);
  EXPECT_EQ(ChannelRow("t1"), (Rows{{"1", "the topic", "", "0", "1"}}));
}

TEST_F(BXCChannelManagerTest, MembersLoadOnceAndSavedMembersBecomeRows) {
  channels_->saveChannelToCache(
      *BXCChannel::createWithChannelID("c1", "one", 1, "u1", true, true, false, false));
  AddMemberRow("c1", "u2");
  AddMemberRow("c1", "u9");  // not in the user cache
  const auto channel = channels_->fetchChannelFromCacheByID("c1");
  const BXCChannel::Users& first = channel->members();
  EXPECT_EQ(UserIds(first), std::vector<std::string>{"u2"});
  AddMemberRow("c1", "u3");
  EXPECT_EQ(&channel->members(), &first) << "the wrapper's own vector";
  EXPECT_EQ(UserIds(channel->members()), std::vector<std::string>{"u2"}) << "read once";
  EXPECT_EQ(channel->memberByUID("u3"), nullptr);
  EXPECT_EQ(channel->memberByUID("u2"), channel->members()[0]);

  channel->setMembers(std::nullopt);
  EXPECT_TRUE(channel->coreChannel().members().empty());
  EXPECT_EQ(UserIds(channel->members()), (std::vector<std::string>{"u2", "u3"})) << "reloaded";

  const auto fresh =
      BXCChannel::createWithChannelID("c2", "two", 1, "u1", true, true, false, false);
  fresh->setMembers(BXCChannel::Users{User("u2"), User("u3")});
  EXPECT_EQ(UserIds(fresh->members()), (std::vector<std::string>{"u2", "u3"}));
  channels_->saveChannelToCache(*fresh);
  EXPECT_EQ(Select("SELECT uid, nickname, isActive FROM c_mem_c2"),
            (Rows{{"u2", "User u2", "1"}, {"u3", "User u3", "1"}}));

  fresh->setMembers(BXCChannel::Users{User("u2")});
  channels_->updateChannelInCache(*fresh);
  EXPECT_EQ(Select("SELECT uid FROM c_mem_c2").size(), 2u) << "an update writes no members";
}

// Past one slice of the users' read, in an order other than the ids': the
// members come in their rows' order, each row once, the uncached left out.
TEST_F(BXCChannelManagerTest, AThousandMembersComeInTheirRowsOrder) {
  constexpr int kMembers = 1200;
  std::vector<brixo::Member> rows;
  BXCChannel::Users cached;
  std::vector<std::string> expected;
  for (int i = kMembers; i > 0; --i) {
    const std::string uid = "m" + std::to_string(i);
    rows.push_back({uid, true, "nick"});
    if (i % 7 == 0) continue;
    cached.push_back(User(uid));
    expected.push_back(uid);
  }
  BXCUserManager::defaultManager()->saveUserListToCache(cached);
  brixo::Channel core("big", "big", 0, "u1", brixo::Channel::kPublicChannel, true, false, false);
  core.set_members(rows);
  ASSERT_TRUE(Director::DefaultDirector()->channel_manager()->InsertChannelIntoCache(core, 1));
  EXPECT_EQ(UserIds(channels_->fetchChannelFromCacheByID("big")->members()), expected);
}

TEST_F(BXCChannelManagerTest, HostileIdsMatchNothingAndChangeNoTable) {
  channels_->saveChannelToCache(
      *BXCChannel::createWithChannelID("c1", "one", 1, "u1", true, true, false, false));
  const Rows tables = Select("SELECT name FROM sqlite_master ORDER BY name");
  for (const std::string id : {"x' OR '1'='1", "c1; DROP TABLE contacts", "c1' --"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(channels_->fetchChannelFromCacheByID(id), nullptr);
    EXPECT_TRUE(BXCChannel::createWithChannelID(id, "n", 0, "u1", true, true, false, false)
                    ->members()
                    .empty());
  }
  EXPECT_EQ(Select("SELECT name FROM sqlite_master ORDER BY name"), tables);
  EXPECT_EQ(Ids(channels_->fetchChannelsFromCache()), std::vector<std::string>{"c1"});

  const std::string hostile = "c2'; DROP TABLE Channels; --";
  channels_->saveChannelToCache(
      *BXCChannel::createWithChannelID(hostile, "two", 1, "u1", true, true, false, false));
  ASSERT_NE(channels_->fetchChannelFromCacheByID(hostile), nullptr);
  EXPECT_EQ(channels_->fetchChannelFromCacheByID(hostile)->channelID(), hostile);
  EXPECT_EQ(channels_->fetchChannelsFromCache().size(), 2u);
  const Rows after = Select("SELECT name FROM sqlite_master ORDER BY name");
  for (const auto& table : tables) {
    EXPECT_NE(std::find(after.begin(), after.end(), table), after.end()) << table[0];
  }
}

TEST_F(BXCChannelManagerTest, AReplacedFrontFailsWithNotFoundAndReadsEmpty) {
  channels_->saveChannelToCache(
      *BXCChannel::createWithChannelID("c1", "one", 1, "u1", true, true, false, false));
  const std::shared_ptr<BXCChannelManager> old_front = channels_;
  director_ = SignIn("u1");
  channels_ = BXCChannelManager::defaultManager();
  ASSERT_NE(channels_, old_front);

  const BXCOutcome stale = Run<BXCChannelManager::Channels>(
      [&](auto success, auto failure) { old_front->listChannels(success, failure); });
  EXPECT_EQ(stale.failures, 1);
  EXPECT_EQ(stale.error, kNotFound);
  const BXCOutcome star = Run([&](auto success, auto failure) {
    old_front->starChannelByChannelID("c1", success, failure);
  });
  EXPECT_EQ(star.failures, 1);
  EXPECT_EQ(star.error, kNotFound);
  EXPECT_TRUE(old_front->fetchChannelsFromCache().empty());
  EXPECT_EQ(old_front->fetchChannelFromCacheByID("c1"), nullptr);
  EXPECT_NE(channels_->fetchChannelFromCacheByID("c1"), nullptr) << "the same user's database";
}

}  // namespace
}  // namespace brixo::test
