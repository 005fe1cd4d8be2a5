#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/chat/chat_manager.h"
#include "core/chat/message.h"
#include "core/user/team.h"
#include "core/user/user.h"
#include "core/xmpp/num_unread_handler.h"
#include "tests/core/api/web_api_await.h"
#include "tests/core/chat/chat_manager_web_fixture.h"
#include "tests/core/chat/database_rows.h"

namespace brixo::test {
namespace {

// Message times below are seconds after this plausible moment; the clock
// stands 5000 s after it.
constexpr int64_t kBase = 1'700'000'000;

Json AtTime(const std::string& id, int64_t created_at) {
  return {{"_id", id},
          {"from", {{"uid", "u2"}, {"type", 1}}},
          {"to", {{"id", "c1"}, {"type", 1}}},
          {"client", 3},
          {"type", 1},
          {"body", {{"content", "hi " + id}}},
          {"created_at", created_at}};
}

Json ChannelMessage(const std::string& id, int64_t created_at) {
  return AtTime(id, kBase + created_at);
}

Json VoiceMessage(const std::string& id, int64_t created_at, const std::string& entity_id) {
  Json message = AtTime(id, created_at);
  message["type"] = WireNumber(ContentType::kVoice);
  message["body"] = {{"attachment", {{"_id", entity_id}, {"addition", {{"duration", 2}}}}}};
  return message;
}

Json Page(const Json& messages) {
  return {{"code", 200}, {"data", {{"messages", messages}, {"latest_id", "p0"}, {"more", 1}}}};
}

std::unique_ptr<Message> Cached(const std::string& id, int64_t created_at, MessageState state) {
  auto message = std::make_unique<Message>();
  EXPECT_TRUE(message->InitWithJsonOrDie(json::Write(ChannelMessage(id, created_at))));
  message->state = state;
  return message;
}

class ChatManagerSyncTest : public ChatManagerWebTest {
 protected:
  void SetUp() override {
    ChatManagerWebTest::SetUp();
    Clock::SetSource([] { return (kBase + 5000) * 1000; });
  }
  Rows Select(const std::string& sql) const { return QueryRows(root_ + "/t1/u1/Brixo.db", sql); }
  Rows CachedIds() const { return Select("SELECT messageId FROM message_c1 ORDER BY messageId"); }
  void Cache(std::initializer_list<std::pair<const char*, int64_t>> normal_rows) const {
    for (const auto& [id, time] : normal_rows) {
      ASSERT_TRUE(chat().SaveMessageToCache(*Cached(id, time, MessageState::kNormal)));
    }
  }
  std::tuple<bool, std::string, ChatManager::Messages, std::string, bool> SyncPage() const {
    return Await<ChatManager::PageCompletion>([&](auto done) {
      chat().SyncMessagesWithServer("c1", ChannelType::kChannel, "x", 20, done);
    });
  }
};

TEST_F(ChatManagerSyncTest, PageReplacesNormalRowsInItsSpanAndKeepsFailedOnes) {
  for (const auto& message :
       {Cached("old100", 100, MessageState::kNormal), Cached("gone150", 150, MessageState::kNormal),
        Cached("local_f", 150, MessageState::kFailed), Cached("old200", 200, MessageState::kNormal),
        Cached("keep300", 300, MessageState::kNormal)}) {
    ASSERT_TRUE(chat().SaveMessageToCache(*message));
  }
  Json page = Json::array();
  for (int i = 0; i < 20; ++i)
    page.push_back(ChannelMessage("p" + std::to_string(i), 100 + i * 100 / 19));
  page[3] = VoiceMessage("p3", page[3]["created_at"], "vhave");
  page[7] = VoiceMessage("p7", page[7]["created_at"], "vmiss");
  std::ofstream(chat().VoiceMessageBasePath() + "/vhave.amr") << "amr";
  Reply("GET", "/api/messages", Page(page));

  int calls = 0;
  size_t received = 0;
  chat().SyncMessagesWithServer("c1", ChannelType::kChannel, "x", 20,
                                [&](bool ok, const std::string&, ChatManager::Messages messages,
                                    const std::string& latest, bool more) {
                                  ++calls;
                                  EXPECT_TRUE(ok && more && latest == "p0");
                                  received = messages.size();
                                });
  ASSERT_TRUE(CompletedOnce(calls));
  EXPECT_EQ(received, 20u);
  const Rows ids =
      Select("SELECT messageId FROM message_c1 WHERE messageId NOT LIKE 'p%' ORDER BY messageId");
  EXPECT_EQ(ids, (Rows{{"keep300"}, {"local_f"}}));
  EXPECT_EQ(Select("SELECT count(*) FROM message_c1 WHERE messageId LIKE 'p%'"), (Rows{{"20"}}));
  EXPECT_EQ(chat().LastTimestamp(), kBase + 5000);

  // Only the voice file that is missing is fetched.
  RequestEvent("GET", "/entities/vmiss");
  for (const Json& request : RequestEvents()) {
    const std::string target = json::Text(request, "target");
    EXPECT_TRUE(target.rfind("/entities/", 0) != 0 || target == "/entities/vmiss") << target;
  }
}

TEST_F(ChatManagerSyncTest, EmptyPageAndRefusedRepliesLeaveTheCacheAsItWas) {
  const struct {
    const char* label;
    Json route;
    bool ok;
    std::string error;
  } cases[] = {
      {"empty page", {{"body", Page(Json::array())}}, true, ""},
      {"code 404", {{"body", {{"code", 404}}}}, false, "NOT_FOUND"},
      {"code 1005", {{"body", {{"code", 1005}}}}, false, "PERMISSION_DENIED"},
      {"http 500",
       {{"status", 500}, {"body", Page(Json::array({ChannelMessage("p", 150)}))}},
       false,
       ""},
  };
  Cache({{"old100", 100}, {"old150", 150}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Route("GET", "/api/messages", c.route);
    const auto [ok, error, messages, latest_id, more] = SyncPage();
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(latest_id, c.ok ? "p0" : "");
    EXPECT_EQ(more, c.ok);
    EXPECT_EQ(CachedIds(), (Rows{{"old100"}, {"old150"}}));
    EXPECT_EQ(chat().LastTimestamp(), 0);
  }
}

TEST_F(ChatManagerSyncTest, ReversedPageMergesOverItsOldestToNewestSpan) {
  Cache({{"old90", 90}, {"gone120", 120}, {"gone150", 150}, {"old210", 210}});
  Reply("GET", "/api/messages",
        Page({ChannelMessage("p200", 200), ChannelMessage("p100", 100),
              ChannelMessage("p150", 150)}));
  const auto [ok, error, messages, latest_id, more] = SyncPage();
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(CachedIds(), (Rows{{"old210"}, {"old90"}, {"p100"}, {"p150"}, {"p200"}}));
}

// No time a server sends widens what a page deletes past its plausible span.
TEST_F(ChatManagerSyncTest, HostileTimesDeleteNothingOutsideThePlausibleSpan) {
  const int64_t kLowest = std::numeric_limits<int64_t>::min();
  const struct {
    const char* label;
    Json page;
    Rows kept;
  } cases[] = {
      {"lowest and year 9999 around a plausible pair",
       Json::array({AtTime("h1", kLowest), ChannelMessage("p140", 140), ChannelMessage("p160", 160),
                    AtTime("h2", 253402300799)}),
       {{"old100"}, {"old200"}, {"old300"}}},
      {"before 2000 and two days ahead",
       Json::array({AtTime("h1", 946684799), ChannelMessage("p150", 150),
                    ChannelMessage("p155", 155), AtTime("h2", kBase + 5000 + 2 * 86400)}),
       {{"old100"}, {"old200"}, {"old300"}}},
      {"only hostile times",
       Json::array({AtTime("h1", -1), AtTime("h2", 253402300799)}),
       {{"gone150"}, {"old100"}, {"old200"}, {"old300"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(chat().DeleteMessagesFromCache("c1", std::numeric_limits<long>::min(),
                                               std::numeric_limits<long>::max()));
    Cache({{"old100", 100}, {"gone150", 150}, {"old200", 200}, {"old300", 300}});
    Reply("GET", "/api/messages", Page(c.page));
    const auto [ok, error, messages, latest_id, more] = SyncPage();
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(messages.size(), c.page.size());
    EXPECT_EQ(Select("SELECT messageId FROM message_c1 WHERE messageId LIKE 'old%' OR messageId "
                     "LIKE 'gone%' ORDER BY messageId"),
              c.kept);
    EXPECT_EQ(Select("SELECT count(*) FROM message_c1 WHERE messageId LIKE 'h%' OR messageId LIKE "
                     "'p%'"),
              (Rows{{std::to_string(c.page.size())}}));
  }
}

// The part of a long page next to what is shown is kept; the rest is asked
// for again from the oldest message kept.
TEST_F(ChatManagerSyncTest, APageLongerThanAskedKeepsItsNewestPart) {
  Cache({{"old10", 10}, {"old5000", 5000}});
  Json page = Json::array();
  for (int i = 0; i < 50; ++i)
    page.push_back(ChannelMessage("p" + std::to_string(100 + i), 100 + i));
  Reply("GET", "/api/messages", Page(page));
  const auto [ok, error, messages, latest_id, more] = SyncPage();
  ASSERT_TRUE(ok) << error;
  ASSERT_EQ(messages.size(), 20u);
  EXPECT_EQ(messages.front()->messageID, "p130");
  EXPECT_EQ(messages.back()->messageID, "p149");
  EXPECT_EQ(Select("SELECT count(*) FROM message_c1 WHERE messageId LIKE 'p%' AND messageId >= "
                   "'p130'"),
            (Rows{{"20"}}));
  EXPECT_EQ(CachedIds().size(), 22u) << "the cut part is not stored; old10 and old5000 stay";
}

TEST_F(ChatManagerSyncTest, PageOfAReplacedSessionStoresNothing) {
  const User me("u1", "ann", "Ann", "", "", User::kStateActive, false);
  const struct {
    const char* name;
    std::function<void()> replace;
  } cases[] = {
      {"another director installed", [&] { InstallTestDirector(MakeTempDir("chat_sync_next")); }},
      // The manager that asked is gone; the director stays installed.
      {"the same director initialised again",
       [&] {
         ASSERT_TRUE(director_->Init(me, Team("t1", "acme", "Acme"), 0, U1Token(), root_, root_,
                                     kTestDeviceId, "1", "APPSTORE"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Director::ResetDefaultDirector(director_);
    Route("GET", "/api/messages",
          {{"body", Page(Json::array({ChannelMessage("p1", 100)}))}, {"hold", true}});
    int calls = 0;
    chat().SyncMessagesWithServer("c1", ChannelType::kChannel, "x", 20,
                                  [&](bool, const std::string&, ChatManager::Messages,
                                      const std::string&, bool) { ++calls; });
    RequestEvent("GET", "/api/messages?ref_id=c1&ref_type=1&latest_id=x&size=20");
    c.replace();
    ASSERT_TRUE(json::Bool(
        service().Command({{"op", "release"}, {"method", "GET"}, {"path", "/api/messages"}}),
        "ok"));
    ASSERT_TRUE(CompletedOnce(calls));
    EXPECT_EQ(Select("SELECT count(*) FROM sqlite_master WHERE name='message_c1'"), (Rows{{"0"}}));
    EXPECT_EQ(chat().LastTimestamp(), 0);
  }
}

TEST_F(ChatManagerSyncTest, RecentMessagesAskUpToNowAndLandInTheirConversations) {
  Json c2 = ChannelMessage("m2", 40);
  c2["to"]["id"] = "c2";
  Reply("GET", "/api/messages/personal",
        {{"code", 200},
         {"data", Json::array({{{"messages", Json::array({ChannelMessage("m1", 30)})}},
                               {{"messages", Json::array({c2})}}})}});
  int calls = 0;
  chat().SyncRecentMessagesWithServer(10,
                                      [&](bool ok, const std::string&) { calls += ok ? 1 : 100; });
  ASSERT_TRUE(CompletedOnce(calls));
  const Json request = RequestEvent(
      "GET", "/api/messages/personal?size=10&from=0&to=" + std::to_string(kBase + 5000));
  EXPECT_FALSE(request.empty());
  EXPECT_EQ(Select("SELECT messageId FROM message_c1"), (Rows{{"m1"}}));
  EXPECT_EQ(Select("SELECT messageId FROM message_c2"), (Rows{{"m2"}}));
}

TEST_F(ChatManagerSyncTest, SearchTokensAndMentionTotalPassThroughUncached) {
  Reply("GET", "/api/messages/search",
        {{"code", 200},
         {"data",
          {{"messages", Json::array({ChannelMessage("s1", 10)})},
           {"tokens", Json::array({"voice", "mail"})}}}});
  Reply("GET", "/api/messages/mentions",
        {{"code", 200},
         {"data", {{"messages", Json::array({ChannelMessage("m1", 20)})}, {"total", 42}}}});

  const auto [found, search_error, results, tokens] = Await<ChatManager::SearchCompletion>(
      [&](auto done) { chat().SearchMessages("voice mail", "c1", 2, 5, done); });
  EXPECT_TRUE(found) << search_error;
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]->messageID, "s1");
  EXPECT_EQ(tokens, (std::vector<std::string>{"voice", "mail"}));
  RequestEvent("GET", "/api/messages/search?keyword=voice%20mail&ref_id=c1&page=2&size=5");

  const auto [listed, mention_error, mentions, total] = Await<ChatManager::MentionCompletion>(
      [&](auto done) { chat().MentionMessages(1, 30, done); });
  EXPECT_TRUE(listed) << mention_error;
  ASSERT_EQ(mentions.size(), 1u);
  EXPECT_EQ(total, 42);
  RequestEvent("GET", "/api/messages/mentions?page=1&size=30");

  EXPECT_EQ(Select("SELECT name FROM sqlite_master WHERE name LIKE 'message_%'"), Rows{});
}

// Records every change it hears of.
class UnreadRecorder : public NumUnreadHandler {
 public:
  void HandleNumUnreadChange(const std::string& channel_id, uint64_t num_unread) override {
    changes.emplace_back(channel_id, num_unread);
  }
  std::vector<std::pair<std::string, uint64_t>> changes;
};

TEST_F(ChatManagerSyncTest, ServerUnreadCountsReplaceThePairsAndReachTheListeners) {
  UnreadRecorder recorder;
  chat().AddNumUnreadHandler(&recorder);
  Reply("GET", "/api/messages/unread",
        {{"code", 200},
         {"data", Json::array({{{"ref_id", "unread-c2"}, {"show", 0}, {"unread", 5}},
                               {{"ref_id", "unread-c1"}, {"show", 2}, {"unread", 3}},
                               {{"ref_id", "unread-c3"}, {"show", -1}, {"unread", INT32_MIN}},
                               {{"ref_id", "unread-c4"}, {"show", INT32_MAX}, {"unread", 7}}})}});
  const auto [ok, error] =
      Await<ChatManager::PostCompletion>([&](auto done) { chat().GetNumUnreadFromServer(done); });
  chat().RemoveNumUnreadHandler(&recorder);

  EXPECT_TRUE(ok) << error;
  const uint64_t c1 = (uint64_t{3} << 32) + 2;
  const uint64_t c2 = uint64_t{5} << 32;
  const uint64_t c4 = (uint64_t{7} << 32) + INT32_MAX;
  EXPECT_EQ(recorder.changes,
            (std::vector<std::pair<std::string, uint64_t>>{
                {"unread-c1", c1}, {"unread-c2", c2}, {"unread-c3", 0}, {"unread-c4", c4}}));
  EXPECT_EQ(chat().NumUnreadInChannelFromMemCache("unread-c1"), c1);
  EXPECT_EQ(chat().NumUnreadInChannelFromMemCache("unread-c2"), c2);
}

}  // namespace
}  // namespace brixo::test
