#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "cocoa/BXCChannel.h"
#include "cocoa/BXCConversationListReader.h"
#include "cocoa/BXCIM.h"
#include "cocoa/BXCUser.h"
#include "core/channel/channel_manager.h"
#include "core/director/director.h"
#include "support/database_holder.h"
#include "tests/cocoa/bxc_session_fixture.h"

namespace brixo::test {
namespace {

using ::testing::UnorderedElementsAre;

class BXCConversationListReaderTest : public BXCSessionTest {
 protected:
  // Reads and waits for the one completion, which must come on the main queue.
  static std::optional<BXCConversationListReader::Contents> Read() {
    std::optional<BXCConversationListReader::Contents> read;
    int calls = 0;
    bool on_main_thread = false;
    BXCConversationListReader::readInBackground([&](BXCConversationListReader::Contents contents) {
      ++calls;
      on_main_thread = MainQueue::IsMainThread();
      read = std::move(contents);
    });
    EXPECT_TRUE(MainQueue::RunUntil([&] { return calls > 0; }, kSessionWait));
    MainQueue::RunUntilIdle();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(on_main_thread);
    return read;
  }
};

std::vector<std::string> ChannelIds(const BXCConversationListReader::Contents& contents) {
  std::vector<std::string> ids;
  for (const auto& channel : contents.channels) ids.push_back(channel->channelID());
  return ids;
}

std::vector<std::string> IMIds(const BXCConversationListReader::Contents& contents) {
  std::vector<std::string> ids;
  for (const auto& IM : contents.IMs) ids.push_back(IM->IMID());
  return ids;
}

TEST_F(BXCConversationListReaderTest, ReadsTheCacheOffTheCallingThreadAndAnswersOnTheMainQueue) {
  const auto director = SignIn("u1");
  ASSERT_NE(director, nullptr);
  Director::DefaultDirector()->channel_manager()->DeleteAllChannelsFromCache(0);
  BXCChannelManager::defaultManager()->saveChannelToCache(
      *BXCChannel::createWithChannelID("c1", "general", 1, "u1", true, true, false, false));
  BXCIMManager::defaultManager()->saveIMToCache(*BXCIM::createWithIMID("s2", "u1", "u2", false));
  BXCUserManager::defaultManager()->saveUserListToCache({User("u2"), User("u3")});

  std::atomic<int> calls{0};
  std::optional<BXCConversationListReader::Contents> read;
  {
    // A read on the calling thread would wait here until the holder gives up.
    DatabaseHolder holder(kSessionWait);
    BXCConversationListReader::readInBackground([&](BXCConversationListReader::Contents contents) {
      read = std::move(contents);
      ++calls;
    });
    EXPECT_TRUE(holder.StillHeld()) << "the cache was read on the calling thread";
    MainQueue::RunUntilIdle();
    EXPECT_EQ(calls, 0) << "answered before the cache could be read";
  }
  ASSERT_TRUE(MainQueue::RunUntil([&] { return calls > 0; }, kSessionWait));
  MainQueue::RunUntilIdle();
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(read);
  EXPECT_THAT(ChannelIds(*read), UnorderedElementsAre("c1"));
  EXPECT_THAT(IMIds(*read), UnorderedElementsAre("s2"));
  {
    // The session brings its other party: drawing its name reads no cache.
    DatabaseHolder holder(kSessionWait);
    const std::shared_ptr<BXCUser> peer = read->IMs.front()->user();
    EXPECT_TRUE(holder.StillHeld()) << "the session's user was looked up in the cache";
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->userID(), "u2");
  }
  const std::vector<std::string> users = UserIds(read->users);
  EXPECT_NE(std::find(users.begin(), users.end(), "u2"), users.end());
  EXPECT_NE(std::find(users.begin(), users.end(), "u3"), users.end());
}

TEST_F(BXCConversationListReaderTest, WithoutASessionTheReadIsEmptyAndStillAnswersOnce) {
  const std::optional<BXCConversationListReader::Contents> none = Read();
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->channels.empty());
  EXPECT_TRUE(none->IMs.empty());
  EXPECT_TRUE(none->users.empty());
}

}  // namespace
}  // namespace brixo::test
