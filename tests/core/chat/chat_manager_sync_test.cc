#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/chat/chat_manager.h"
#include "core/chat/message.h"
#include "core/utils/clock.h"
#include "tests/core/api/web_api_fixture.h"
#include "tests/core/chat/database_rows.h"

namespace brixo::test {
namespace {

Json ChannelMessage(const std::string& id, int64_t created_at) {
  return {{"_id", id},
          {"from", {{"uid", "u2"}, {"type", 1}}},
          {"to", {{"id", "c1"}, {"type", 1}}},
          {"client", 3},
          {"type", 1},
          {"body", {{"content", "hi " + id}}},
          {"created_at", created_at}};
}

std::unique_ptr<Message> Cached(const std::string& id, int64_t created_at, Message::State state) {
  auto message = std::make_unique<Message>();
  EXPECT_TRUE(message->InitWithJsonOrDie(json::Write(ChannelMessage(id, created_at))));
  message->state = state;
  return message;
}

class ChatManagerSyncTest : public WebApiTest {
 protected:
  void SetUp() override {
    WebApiTest::SetUp();
    root_ = MakeTempDir("chat_sync");
    director_ = InstallTestDirector(root_);
    director_->set_token(U1Token());
    Clock::SetSource([] { return int64_t{5000000}; });
  }
  void TearDown() override {
    Clock::SetSource(nullptr);
    WebApiTest::TearDown();
  }
  const ChatManager& chat() const { return *director_->chat_manager(); }
  Rows Select(const std::string& sql) const { return QueryRows(root_ + "/t1/u1/Brixo.db", sql); }

  std::string root_;
  std::shared_ptr<Director> director_;
};

TEST_F(ChatManagerSyncTest, PageReplacesNormalRowsInItsSpanAndKeepsFailedOnes) {
  for (const auto& message :
       {Cached("old100", 100, Message::kStateNormal), Cached("gone150", 150, Message::kStateNormal),
        Cached("local_f", 150, Message::kStateFailed), Cached("old200", 200, Message::kStateNormal),
        Cached("keep300", 300, Message::kStateNormal)}) {
    ASSERT_TRUE(chat().SaveMessageToCache(*message));
  }
  Json page = Json::array();
  for (int i = 0; i < 20; ++i)
    page.push_back(ChannelMessage("p" + std::to_string(i), 100 + i * 100 / 19));
  Reply("GET", "/api/messages",
        {{"code", 200}, {"data", {{"messages", page}, {"latest_id", "p0"}, {"more", 1}}}});

  int calls = 0;
  size_t received = 0;
  chat().SyncMessagesWithServer("c1", Message::kChannel, "x", 20,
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
  EXPECT_EQ(chat().LastTimestamp(), 5000);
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
  const Json request = RequestEvent("GET", "/api/messages/personal?size=10&from=0&to=5000");
  EXPECT_FALSE(request.empty());
  EXPECT_EQ(Select("SELECT messageId FROM message_c1"), (Rows{{"m1"}}));
  EXPECT_EQ(Select("SELECT messageId FROM message_c2"), (Rows{{"m2"}}));
}

}  // namespace
}  // namespace brixo::test
