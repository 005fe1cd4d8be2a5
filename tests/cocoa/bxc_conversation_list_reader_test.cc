/*
 * Checks the background read that fills a conversation list: channels, sessions and members come
 * out of the local cache and are handed over once, on the main queue. The tests with a signed-in
 * user fill the cache through the managers, start a read and run the main queue until the answer
 * arrives. Holding the database during a call shows whether that call touches the cache itself.
 * Reads can be chained, each starting from the mark the one before returned, so that only newer
 * member changes come back.
 */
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
#include "core/user/user_manager.h"
#include "support/database_holder.h"
#include "tests/cocoa/bxc_session_fixture.h"

namespace brixo::test {
namespace {

using ::testing::UnorderedElementsAre;

class BXCConversationListReaderTest : public BXCSessionTest {
 protected:
  // Reads and waits for the one completion, which must come on the main queue.
  static std::optional<BXCConversationListReader::Contents> Read(
      BXCUserManager::ReadMark since = {}) {
    // Stays empty when no completion came, which lets a test tell a missing answer from an answer
    // with empty lists; callers assert on it before looking inside.
    std::optional<BXCConversationListReader::Contents> read;
    int calls = 0;
    bool on_main_thread = false;
    BXCConversationListReader::readInBackground(
        [&](BXCConversationListReader::Contents contents) {
          ++calls;
          on_main_thread = MainQueue::IsMainThread();
          read = std::move(contents);
        },
        since);
    EXPECT_TRUE(MainQueue::RunUntil([&] { return calls > 0; }, kSessionWait));
    // Drains what is still queued, so that a second completion would be counted before the check
    // for exactly one.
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
  // Empties the channel cache after sign-in, so that the exact match on c1 below depends on
  // nothing stored earlier.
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
      // Counted after the contents are stored, so a count above zero means that they are there to
      // read.
      ++calls;
    });
    // Still held means that the call returned without waiting for the database. It also gives the
    // next check its meaning: an answer delivered now could not have come from the cache.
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
  EXPECT_TRUE(read->members.whole);
  const std::vector<std::string> users = UserIds(read->members.users);
  // Only presence is checked, because the member list may hold other users than the two saved
  // here.
  EXPECT_NE(std::find(users.begin(), users.end(), "u2"), users.end());
  EXPECT_NE(std::find(users.begin(), users.end(), "u3"), users.end());
}

TEST_F(BXCConversationListReaderTest, WithoutASessionTheReadIsEmptyAndStillAnswersOnce) {
  // Nobody has signed in. Read itself checks that exactly one completion came, so only the
  // emptiness is left to check.
  const std::optional<BXCConversationListReader::Contents> none = Read();
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->channels.empty());
  EXPECT_TRUE(none->IMs.empty());
  EXPECT_TRUE(none->members.users.empty());
}

std::string PeerOf(const BXCConversationListReader::Contents& contents, const std::string& IMID) {
  for (const auto& IM : contents.IMs) {
    // Keeps a session without a user apart from a session that is not listed, so a failed
    // comparison says which of the two happened.
    if (IM->IMID() == IMID) return IM->user() ? IM->user()->displayName() : "(none)";
  }
  return "(no session)";
}

// A read from the mark the one before left brings the members written since
// alone (one added, one renamed, one removed), and nothing once nothing
// changed; each session still brings its other party, changed or not.
TEST_F(BXCConversationListReaderTest, AReadFromTheLastMarkBringsOnlyTheMembersWrittenSince) {
  const auto director = SignIn("u1");
  ASSERT_NE(director, nullptr);
  BXCIMManager::defaultManager()->saveIMToCache(*BXCIM::createWithIMID("s2", "u1", "u2", false));
  BXCIMManager::defaultManager()->saveIMToCache(*BXCIM::createWithIMID("s3", "u1", "u3", false));
  BXCUserManager& users = *BXCUserManager::defaultManager();
  users.saveUserListToCache({User("u2"), User("u3"), User("u4")});
  const std::optional<BXCConversationListReader::Contents> first = Read();
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->members.whole);

  // All three writes fall after the first mark; u2 is left alone, so it must be missing from the
  // second read's members.
  users.saveUserListToCache({User("u5")});
  users.updateUserInCache(*BXCUser::createWithUserID("u3", "name-u3", "Cleo Renamed",
                                                     "u3@brixo.test", "", 1, 1, "", "", ""));
  Director::DefaultDirector()->user_manager()->DeleteUserFromCacheByUid("u4", 0);
  const std::optional<BXCConversationListReader::Contents> second = Read(first->members.upTo);
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->members.whole);
  EXPECT_EQ(second->members.since, first->members.upTo);
  EXPECT_THAT(UserIds(second->members.users), UnorderedElementsAre("u3", "u5"));
  EXPECT_THAT(second->members.gone, UnorderedElementsAre("u4"));
  // u2 is not among the changed members, yet its session still carries the name; the session with
  // u3 must show the new one.
  EXPECT_EQ(PeerOf(*second, "s2"), User("u2")->displayName());
  EXPECT_EQ(PeerOf(*second, "s3"), "Cleo Renamed");

  // Starts from the second mark, not the first: from the first, the changes to u3, u4 and u5 would
  // be reported again.
  const std::optional<BXCConversationListReader::Contents> third = Read(second->members.upTo);
  ASSERT_TRUE(third);
  EXPECT_FALSE(third->members.whole);
  EXPECT_TRUE(third->members.users.empty());
  EXPECT_TRUE(third->members.gone.empty());
  EXPECT_EQ(PeerOf(*third, "s3"), "Cleo Renamed");
}

}  // namespace
}  // namespace brixo::test
