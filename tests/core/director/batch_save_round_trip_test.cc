/*
 * Saves awkward texts through the message, user and channel managers in batches, then fetches them
 * and expects the same bytes. Row i of each kind carries text i, so a mismatch points at one text.
 * Everything is written before anything is read, which also shows whether one text damaged the
 * rows of another.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/channel/channel_manager.h"
#include "core/chat/chat_manager.h"
#include "core/director/director.h"
#include "core/user/user_manager.h"
#include "support/test_director.h"
#include "support/test_environment.h"

namespace brixo {
namespace {

// Texts that would break or change a statement if they were ever written into it.
const std::vector<std::string> kHostileTexts = {
    "O'Brien",
    "\"quoted\" and ''doubled''",
    "'); DROP TABLE contacts; --",
    "x' OR '1'='1",
    "SELECT * FROM sqlite_master; DELETE FROM Channels",
    "? ?1 :name @name $name",
    "null",
    "NULL",
    "0042",
    "1e3",
    "-7",
    "",
    " padded ",
    std::string("tab\there\nline\rreturn\x01\x1b[0m\x1f\x7f"),
    "\xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80 \xe2\x80\x8f",
    "\xff\xfe not UTF-8 \xc3",
    "%s %n %d \\ \\\\",
    std::string(5000, '\''),
};

class BatchSaveRoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override { director_ = test::InstallTestDirector(test::MakeTempDir("round")); }
  // Empties the default slot, so the next test does not start with this director.
  void TearDown() override { Director::ResetDefaultDirector(nullptr); }

  std::shared_ptr<Director> director_;
};

// The number-like texts show whether a value is converted on the way: 0042 must not return as 42,
// nor 1e3 as 1000. The words null and NULL must stay text, and the empty string must stay a value.
TEST_F(BatchSaveRoundTripTest, HostileTextsComeBackByteForByte) {
  ChatManager::Messages messages;
  UserManager::Users users;
  ChannelManager::Channels channels;
  std::vector<Member> members;
  for (size_t i = 0; i < kHostileTexts.size(); ++i) {
    const std::string& text = kHostileTexts[i];
    const std::string id = "id" + std::to_string(i);
    auto message = std::make_unique<Message>();
    message->messageID = id;
    message->toType = ChannelType::kChannel;
    message->channelID = message->toID = "c1";
    message->fromID = message->uid = "u2";
    message->text = message->preview = message->attachmentJSON = text;
    // Stamps rise by one from 1000 to 1017 for the 18 texts, giving the messages a definite order.
    // The checks below index the fetched list by i and so rely on getting the oldest first.
    message->createdAt = 1000 + static_cast<int64_t>(i);
    messages.push_back(std::move(message));
    // Some arguments are passed as C strings. No text contains a zero byte, so c_str() still hands
    // over its full length.
    users.push_back(std::make_unique<User>(id, text, text, text.c_str(), text.c_str(),
                                           User::kRoleMember, User::kStateActive, false, text, text,
                                           text, User::kStatusOnline));
    members.push_back({id, true, text});
  }
  for (size_t i = 0; i < kHostileTexts.size(); ++i) {
    auto channel = std::make_unique<Channel>("ch" + std::to_string(i), kHostileTexts[i], 1, "u1",
                                             Channel::kPublicChannel, true, false, false);
    // Each channel gets the full member list, so 18 channels with 18 members make 324 memberships.
    // The same user ids recur in all channels and must not overwrite each other.
    channel->set_members(members);
    channels.push_back(std::move(channel));
  }
  director_->chat_manager()->SaveMessagesToCache(messages, 1);
  director_->user_manager()->SaveUsersToCache(users, 1);
  director_->channel_manager()->SaveChannelsToCache(channels, 1);

  const auto messages_back = director_->chat_manager()->FetchMessagesFromCache(
      "c1", 0, 1000000, 1000, nullptr, nullptr, false);
  // Stops the test on a short list, since the loop indexes messages_back without a further check.
  ASSERT_EQ(messages_back.size(), kHostileTexts.size());
  for (size_t i = 0; i < kHostileTexts.size(); ++i) {
    const std::string& text = kHostileTexts[i];
    // Names the failing text by its index, as several are unreadable or very long when printed.
    SCOPED_TRACE(i);
    EXPECT_EQ(messages_back[i]->text, text);
    EXPECT_EQ(messages_back[i]->preview, text);
    EXPECT_EQ(messages_back[i]->attachmentJSON, text);

    const auto user = director_->user_manager()->FetchUserFromCacheByUid("id" + std::to_string(i));
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->username(), text);
    EXPECT_EQ(user->display_name(), text);
    EXPECT_EQ(user->email(), text);
    EXPECT_EQ(user->avatar(), text);
    EXPECT_EQ(user->mobile(), text);
    EXPECT_EQ(user->job_title(), text);
    EXPECT_EQ(user->department(), text);

    const Channel& saved = *channels[i];
    const auto channel = director_->channel_manager()->FetchChannelFromCacheByChannelId(saved.id());
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->name(), text);
    const std::vector<Member> members_back =
        director_->channel_manager()->FetchMembersOfChannelFromCache(saved);
    ASSERT_EQ(members_back.size(), members.size());
    // Compares by position, so members must come back in the order they were saved.
    for (size_t m = 0; m < members.size(); ++m)
      EXPECT_EQ(members_back[m].nickname, members[m].nickname);
  }
  // Counts the rows once more: a text run as a statement could have removed channels, and a badly
  // keyed save could have added some.
  EXPECT_EQ(director_->channel_manager()->FetchChannelsFromCache().size(), kHostileTexts.size());
}

}  // namespace
}  // namespace brixo
