/*
 * Checks messages as the sending device builds them, and the questions the rest of the program
 * asks about a message. The fixture signs in u1 on the test device and freezes the clock, and both
 * feed the fields under test: sender, device id, creation time and client message id. The other
 * tests set a few public fields on a bare Message and check what its preview, predicates and
 * attachment make of them. Director and clock are process-wide, so they are put back after each
 * test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/chat/action.h"
#include "core/chat/attachment.h"
#include "core/chat/message.h"
#include "core/entity/entity.h"
#include "core/utils/clock.h"
#include "support/test_director.h"
#include "support/test_environment.h"

namespace brixo {
namespace {

// The extra 250 ms show that creation times are cut to whole seconds: 1700000000250 gives
// 1700000000.
constexpr int64_t kNowMillis = 1700000000250;

// Each test gets a fresh data folder and director. A test that needs to run without a session may
// reset the default director itself, since TearDown only sets it to null again.
class MessageOutgoingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    director_ = test::InstallTestDirector(test::MakeTempDir("outgoing"));
    Clock::SetSource([] { return kNowMillis; });
  }
  void TearDown() override {
    Clock::SetSource(nullptr);
    Director::ResetDefaultDirector(nullptr);
  }

  std::shared_ptr<Director> director_;
};

TEST_F(MessageOutgoingTest, FactoriesFillTheOutgoingFields) {
  const auto channel = Message::TextMessageForChannel("c9", "hi [#c9|general]");
  EXPECT_EQ(channel->channelID, "c9");
  EXPECT_EQ(channel->toID, "");
  EXPECT_EQ(channel->IMID, "");
  EXPECT_EQ(channel->toType, ChannelType::kChannel);
  EXPECT_EQ(channel->ChannelID(), "c9");
  EXPECT_EQ(channel->text, "hi [#c9|general]");
  EXPECT_EQ(channel->fromID, "u1");
  EXPECT_EQ(channel->uid, "u1");
  EXPECT_EQ(channel->clientID, test::kTestDeviceId);
  EXPECT_EQ(channel->fromType, FromType::kUser);
  EXPECT_EQ(channel->clientType, 0);
  EXPECT_EQ(channel->contentType, ContentType::kText);
  EXPECT_FALSE(channel->enableMarkdown);
  EXPECT_EQ(channel->createdAt, 1700000000);
  EXPECT_EQ(channel->messageID, "");
  EXPECT_EQ(channel->state, MessageState::kNormal);
  EXPECT_TRUE(channel->IsFromMe());

  // In a direct conversation the session id "s7" fills both channelID and IMID, while toID names
  // the other user. A channel message leaves IMID and toID empty.
  const auto direct = Message::TextMessageForIM("s7", "u2", "hey");
  EXPECT_EQ(direct->channelID, "s7");
  EXPECT_EQ(direct->IMID, "s7");
  EXPECT_EQ(direct->toID, "u2");
  EXPECT_EQ(direct->toType, ChannelType::kIM);
  EXPECT_EQ(direct->ChannelID(), "s7");
  EXPECT_EQ(Message::LocalMessageId(direct->clientMessageID), "local_" + direct->clientMessageID);
  EXPECT_EQ(Message::ClientMessageIdOfLocalId("local_" + direct->clientMessageID),
            direct->clientMessageID);
  // "0" is the answer for anything that is not a local id. The prefix must stand at the very start
  // and have something after it, so "xlocal_1" and a bare "local_" both fail.
  for (const char* not_local : {"srv1", "local_", "", "xlocal_1"}) {
    EXPECT_EQ(Message::ClientMessageIdOfLocalId(not_local), "0") << not_local;
  }
}

TEST_F(MessageOutgoingTest, ClientMessageIdsNeverRepeatWithinOneSecond) {
  // Both factories have to draw on one sequence, so channel and direct messages are mixed here.
  // With the clock frozen, the second and third ids must run ahead of the real time.
  const auto first = Message::TextMessageForChannel("c9", "one");
  const auto second = Message::TextMessageForIM("s7", "u2", "two");
  const auto third = Message::TextMessageForChannel("c9", "three");
  const int64_t a = std::stoll(first->clientMessageID);
  const int64_t b = std::stoll(second->clientMessageID);
  const int64_t c = std::stoll(third->clientMessageID);
  // Not an exact match, because ids handed out by earlier tests in the same process may already
  // have moved the sequence past this second.
  EXPECT_GE(a, 1700000000);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_EQ(second->clientMessageID, std::to_string(b)) << "plain decimal seconds";
  EXPECT_EQ(third->createdAt, 1700000000) << "the creation time stays the real time";
}

TEST_F(MessageOutgoingTest, VoiceMessageCarriesItsFileAsEntityJson) {
  Message message;
  message.text = "kept";
  ASSERT_TRUE(message.InitWithVoiceOrDie("1700000000.amr", 7));
  EXPECT_EQ(message.entityJSON, R"({"_id": "1700000000.amr", "addition": {"duration": 7}})");
  // A new voice message starts as failed, unlike the text factories' messages, which start as
  // normal.
  EXPECT_EQ(message.state, MessageState::kFailed);
  EXPECT_EQ(message.contentType, ContentType::kVoice);
  EXPECT_EQ(message.fromType, FromType::kUser);
  EXPECT_EQ(message.uid, "u1");
  EXPECT_EQ(message.createdAt, 1700000000);
  EXPECT_EQ(message.text, "kept");
  Entity entity;
  // Reading the JSON back through Entity shows that the writer and the reader agree on the file
  // name and the duration.
  ASSERT_TRUE(entity.InitWithJsonOrDie(message.entityJSON));
  EXPECT_EQ(entity.id(), "1700000000.amr");
  EXPECT_EQ(entity.duration(), 7);
}

TEST_F(MessageOutgoingTest, PreviewOfEachContent) {
  struct Case {
    int32_t content_type;
    std::string text;
    std::string expected;
  };
  // Every case carries the same attachment, yet only type 32 shows its fallback. Types 12 and 33
  // give a fixed text whatever the message says, type 1 shows the text with its markup resolved,
  // and type 7 with an empty text gives an empty preview.
  const std::vector<Case> cases = {
      {12, "[@u2|Bo]", "新邮件通知"},
      {32, "[@u2|Bo]", "Build passed"},
      {33, "[@u2|Bo]", "语音消息"},
      {1, "hi [@u2|Bo], see *this*", "hi @Bo, see this"},
      {7, "", ""},
  };
  for (const Case& c : cases) {
    Message message;
    message.contentType = FromWire<ContentType>(c.content_type);
    message.fromType = FromType::kUser;
    message.text = c.text;
    message.attachmentJSON = R"({"fallback": "Build passed"})";
    message.GenPreview();
    EXPECT_EQ(message.preview, c.expected) << c.content_type;
  }
}

TEST_F(MessageOutgoingTest, FeedCommentAndErrorPredicates) {
  Message feed;
  feed.stanzaType = Message::kStanzaHeadline;
  feed.contentType = ContentType::kFeedAction;
  feed.uid = "svc1";
  feed.text = R"({"type": 48, "channel_id": "c9"})";
  // Starting with an action already in place lets the test tell a replaced one from one left
  // alone.
  std::unique_ptr<Action> action = std::make_unique<Action>();
  const Action* old = action.get();
  EXPECT_TRUE(feed.IsFeedMessage(&action));
  ASSERT_NE(action, nullptr);
  EXPECT_NE(action.get(), old);
  EXPECT_EQ(action->type(), 48);
  EXPECT_EQ(action->channel_id(), "c9");
  EXPECT_TRUE(feed.IsFeedMessage());
  EXPECT_EQ(feed.ServiceId(), "svc1");

  feed.text = "not json";
  EXPECT_TRUE(feed.IsFeedMessage(&action)) << "true whether or not the action reads";

  // Content type stays the same as above, so the stanza type alone turns these down. The caller's
  // action must then be left untouched, and the uid "u2" is not reported as a service.
  for (const auto type : {Message::kStanzaChat, Message::kStanzaGroupchat}) {
    Message chat;
    chat.stanzaType = type;
    chat.contentType = ContentType::kFeedAction;
    chat.uid = "u2";
    std::unique_ptr<Action> untouched = std::make_unique<Action>();
    const Action* before = untouched.get();
    EXPECT_FALSE(chat.IsFeedMessage(&untouched));
    EXPECT_EQ(untouched.get(), before);
    EXPECT_EQ(chat.ServiceId(), "");
  }

  Message comment;
  comment.stanzaType = Message::kStanzaHeadline;
  comment.contentType = ContentType::kComment;
  EXPECT_TRUE(comment.IsCommentMessage());
  EXPECT_FALSE(comment.IsFeedMessage());
  comment.stanzaType = Message::kStanzaError;
  EXPECT_FALSE(comment.IsCommentMessage());
  EXPECT_TRUE(comment.IsErrorMessage());
}

TEST_F(MessageOutgoingTest, ConversationAndSenderPredicates) {
  Message channel;
  channel.toType = ChannelType::kChannel;
  channel.stanzaType = Message::kStanzaChat;
  channel.clientID = test::kTestDeviceId;
  bool is_my_sent = false;
  EXPECT_FALSE(channel.IsToIM(&is_my_sent));
  EXPECT_FALSE(is_my_sent) << "left as it was";
  EXPECT_TRUE(channel.IsToChannel());

  // Differs from the channel message only in toType, so that field alone makes it a direct one.
  Message direct = channel;
  direct.toType = ChannelType::kIM;
  EXPECT_TRUE(direct.IsToIM(&is_my_sent));
  EXPECT_TRUE(is_my_sent);
  // What counts is the device and not the user: a message sent from another device is not "my
  // sent". The flag was true before this call, so it must be written in both outcomes.
  direct.clientID = "phone-2";
  EXPECT_TRUE(direct.IsToIM(&is_my_sent));
  EXPECT_FALSE(is_my_sent);
  // Restores the matching device, which leaves the stanza type as the only reason for the refusal.
  direct.clientID = test::kTestDeviceId;
  direct.stanzaType = Message::kStanzaGroupchat;
  EXPECT_FALSE(direct.IsMySentParsedMessage()) << "only chat stanzas";

  Message mention;
  // A mention is a plain search for "@" followed by the own uid, so "@u1x" counts for u1 as well,
  // while "u1" without the sign does not.
  for (const auto& [text, mentioned] : std::vector<std::pair<std::string, bool>>{
           {"hi [@u1|Ann]", true}, {"mail @u1x", true}, {"u1 without at", false}, {"", false}}) {
    mention.text = text;
    EXPECT_EQ(mention.IsMentionedMe(), mentioned) << text;
  }
  mention.uid = "u1";
  EXPECT_TRUE(mention.IsFromMe());
  mention.uid = "u2";
  EXPECT_FALSE(mention.IsFromMe());

  Director::ResetDefaultDirector(nullptr);
  // With no session the own uid could be taken as empty, and then "@" and an empty uid would both
  // match it. These values make sure that case is refused.
  mention.text = "@";
  mention.uid = "";
  EXPECT_FALSE(mention.IsMentionedMe()) << "no session, no one to mention";
  EXPECT_FALSE(mention.IsFromMe());
}

TEST_F(MessageOutgoingTest, AttachmentOnlyWhenItReads) {
  Message message;
  message.attachmentJSON = R"({"fallback": "Build passed", "title": "CI"})";
  const auto attachment = message.GetAttachment();
  ASSERT_NE(attachment, nullptr);
  EXPECT_EQ(attachment->title(), "CI");
  // Changing the JSON on the same message also shows that the attachment is read anew on each
  // call, since the earlier good result does not come back.
  message.attachmentJSON = "{";
  EXPECT_EQ(message.GetAttachment(), nullptr);
}

}  // namespace
}  // namespace brixo
