/*
 * Checks how starring and unstarring act on a canned web API: which request goes out, what the
 * completion is told and, for message stars, whether the flag in the local cache follows. A test
 * seeds the cache or the reply first, then makes the call and waits for its completion. Both
 * managers are taken from the default director, so they can be used only after the fixture has
 * signed in.
 */
#include "core/chat/star_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "core/chat/chat_manager.h"
#include "core/chat/message.h"
#include "tests/core/api/web_api_fixture.h"

namespace brixo::test {
namespace {

constexpr char kStarPath[] = "/api/favorite";

class StarManagerTest : public WebApiTest {
 protected:
  void SetUp() override {
    WebApiTest::SetUp();
    // A fatal failure in the base set-up returns only from that function, so it is tested here
    // before signing in on a half-built fixture.
    if (HasFatalFailure()) return;
    SignIn();
  }

  static StarManager* stars() { return Director::DefaultDirector()->star_manager(); }
  static ChatManager* chat() { return Director::DefaultDirector()->chat_manager(); }

  static void CacheMessage(const std::string& channel_id, const std::string& id, bool star) {
    Message message;
    message.messageID = id;
    message.toType = ChannelType::kChannel;
    message.channelID = channel_id;
    message.toID = channel_id;
    message.fromID = "u2";
    message.createdAt = 100;
    message.star = star;
    // A failed assertion ends only this helper; the calling test goes on.
    ASSERT_TRUE(chat()->SaveMessageToCache(message));
  }

  static bool Starred(const std::string& channel_id) {
    // Looks at the channel's last message, so a test must keep one message per channel. An empty
    // channel gives false, just like an unstarred message.
    const std::unique_ptr<Message> message = chat()->FetchLastMessageFromCache(channel_id);
    return message && message->star;
  }
};

TEST_F(StarManagerTest, AMessageIsStarredBeforeTheRequestArrives) {
  CacheMessage("c1", "m1", false);
  Route("POST", kStarPath, {{"hold", true}, {"body", {{"code", 200}}}});
  int calls = 0;
  stars()->StarItem(Star::kMessage, "c1", "m1", [&](bool ok, const std::string& error) {
    ++calls;
    EXPECT_TRUE(ok) << error;
  });
  EXPECT_EQ(WaitHeld(), kStarPath);
  // The reply is still held here, so only the local write can have set the flag.
  EXPECT_TRUE(Starred("c1"));
  Release("POST", kStarPath);
  ASSERT_TRUE(CompletedOnce(calls));

  // An uncached message is still posted.
  EXPECT_TRUE(Run([](auto done) { stars()->StarItem(Star::kMessage, "c9", "m9", done); }).first);
  // The channel id c9 is not sent; the body names the message and its type alone.
  EXPECT_EQ(json::Text(RequestEvent("POST", kStarPath), "body"),
            R"({"ref_id": "m9", "ref_type": 1})");
}

TEST_F(StarManagerTest, AnEntityStarTouchesNoMessageTable) {
  // The cached message has the same id as the entity, so a star applied without regard to its type
  // would set this flag.
  CacheMessage("c1", "e1", false);
  Reply("POST", kStarPath, {{"code", 200}});
  EXPECT_TRUE(Run([](auto done) { stars()->StarItem(Star::kEntity, "c1", "e1", done); }).first);
  EXPECT_EQ(json::Text(RequestEvent("POST", kStarPath), "body"),
            R"({"ref_id": "e1", "ref_type": 2})");
  EXPECT_FALSE(Starred("c1"));
}

TEST_F(StarManagerTest, AFailedUnstarLeavesTheFlagCleared) {
  CacheMessage("c1", "m1", true);
  Reply("DELETE", "/api/messages/m1/unstar", {{"code", 404}});
  EXPECT_EQ(Run([](auto done) { stars()->UnstarMessage("c1", "m1", done); }),
            std::make_pair(false, std::string("NOT_FOUND")));
  // The flag was set at the start, so finding it cleared shows that the 404 did not bring it back.
  EXPECT_FALSE(Starred("c1"));

  Reply("DELETE", "/api/favorites/f1", {{"code", 200}});
  EXPECT_TRUE(Run([](auto done) { stars()->UnstarItem("f1", done); }).first);
}

TEST_F(StarManagerTest, PagingPassesThrough) {
  // Page and size differ, so swapping them would miss this route, and the total of 12 cannot be
  // mistaken for the two items returned.
  Reply("GET", "/api/favorites?page=3&size=7",
        {{"code", 200},
         {"data",
          {{"favorites", {{{"_id", "f1"}, {"type", 1}}, {{"_id", "f2"}, {"type", 2}}}},
           {"total", 12}}}});
  int calls = 0;
  stars()->GetStarredItems(
      3, 7, [&](bool ok, const std::string& error, WebApi::Models<Star> items, int32_t total) {
        ++calls;
        EXPECT_TRUE(ok) << error;
        // Leaves only the callback when it fails, which keeps items[1] from reading past the end.
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[1]->id(), "f2");
        EXPECT_EQ(total, 12);
      });
  ASSERT_TRUE(CompletedOnce(calls));
}

}  // namespace
}  // namespace brixo::test
