/*
 * Checks the message and star objects of the Cocoa layer against the core Message and Star they
 * are built from. A test makes an object with a factory or from a core copy, changes it through
 * its setters, and reads back what was kept, cut or ignored. The fixture installs a test director
 * before each test and afterwards clears both it and the clock source, so a clock fixed by one
 * test cannot reach the next. Several cases pin wire numbers, because those are shared with the
 * server.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cocoa/BXCAction.h"
#include "cocoa/BXCAttachment.h"
#include "cocoa/BXCEntity.h"
#include "cocoa/BXCStar.h"
#include "cocoa/Chat/BXCMessage.h"
#include "core/chat/message.h"
#include "core/chat/star.h"
#include "core/director/director.h"
#include "core/utils/clock.h"
#include "support/fixtures.h"
#include "support/test_director.h"
#include "support/test_environment.h"

namespace brixo::test {
namespace {

using Texts = std::vector<std::string>;

class BXCMessageTest : public testing::Test {
 protected:
  void SetUp() override { InstallTestDirector(MakeTempDir("bxc_message")); }
  void TearDown() override {
    Clock::SetSource(nullptr);
    Director::ResetDefaultDirector(nullptr);
  }

  // Fills both IMID and channelID whatever the stanza, so a test can tell which of the two the
  // wrapping object chose as its channel. The types come as bare wire numbers, which lets a case
  // pass a 0 as easily as a named kind.
  static Message Incoming(Message::StanzaType stanza, int32_t toType, int32_t contentType,
                          const std::string& clientID) {
    Message message;
    message.stanzaType = stanza;
    message.toType = FromWire<ChannelType>(toType);
    message.contentType = FromWire<ContentType>(contentType);
    message.clientID = clientID;
    message.IMID = "im1";
    message.channelID = "c1";
    return message;
  }
};

TEST_F(BXCMessageTest, NewChannelTextIsPlainTextOfThisSecond) {
  // Client ids never repeat in a process: a second after every one handed
  // out by the tests before.
  const int64_t second =
      std::stoll(BXCMessage::textMessageWithToChannel("c1", "x", true)->clientMessageID()) + 1000;
  // The clock counts milliseconds and stands at the last one of the second, so rounding up instead
  // of cutting would give second + 1 below.
  Clock::SetSource([second] { return second * 1000 + 999; });
  const auto message = BXCMessage::textMessageWithToChannel("c1", "*hi*", true);
  // The asterisks in the text do not switch markdown on; only the setter does.
  EXPECT_EQ(message->enableMarkdown(), 0u);
  EXPECT_EQ(message->contentType(), BXCMessageContentTypeText);
  EXPECT_EQ(message->state(), BXCMessageStateNormal);
  EXPECT_EQ(message->messageID(), "");
  EXPECT_EQ(message->clientMessageID(), std::to_string(second));
  EXPECT_EQ(message->createdAt(), static_cast<double>(second));
  EXPECT_EQ(message->channelID(), "c1");
  EXPECT_TRUE(message->isToChannel());
  EXPECT_TRUE(message->isFromMe());

  message->setEnableMarkdown(1);
  EXPECT_EQ(message->enableMarkdown(), 1u);
  // Only 1 is shown to switch the flag on: a 2 reads back as 0, not as 2 or 1.
  message->setEnableMarkdown(2);
  EXPECT_EQ(message->enableMarkdown(), 0u);
  // The fraction is cut toward zero, not floored: 1.9 becomes 1, and -1.9 in the table below
  // becomes -1 rather than -2.
  message->setCreatedAt(1.9);
  EXPECT_EQ(message->createdAt(), 1.0);
  // A time past 64 bits keeps its side of 1970: the nearest end, never 0.
  const std::pair<double, double> times[] = {
      {-1.9, -1.0},
      {1e19, 9223372036854775807.0},
      {-1e300, -9223372036854775808.0},
      {std::numeric_limits<double>::infinity(), 9223372036854775807.0},
      {std::nan(""), 0.0}};
  // NaN lies on neither side of 1970 and becomes 0. The upper limit is compared as a double, where
  // 9223372036854775807.0 is rounded to 2 to the power of 63.
  for (const auto& [given, kept] : times) {
    message->setCreatedAt(given);
    EXPECT_EQ(message->createdAt(), kept) << given;
  }
  // A null is ignored both before and after a real value: it does not clear the "im9" set between
  // the two.
  message->setIMID(std::nullopt);
  message->setIMID("im9");
  message->setIMID(std::nullopt);
  EXPECT_EQ(message->IMID(), "im9");
  // A kind the server adds later passes through.
  message->setContentType(BXCMessageContentType{40});
  EXPECT_EQ(WireNumber(message->contentType()), 40);
}

// The names are the kinds the core acts on.
TEST_F(BXCMessageTest, ContentKindNamesAreTheCoresKinds) {
  EXPECT_EQ(BXCMessage::textMessageWithToChannel("c1", "x", false)->contentType(),
            BXCMessageContentTypeText);
  EXPECT_EQ(BXCMessage::voiceMessageWithFileName("v.amr", 3)->contentType(),
            BXCMessageContentTypeVoice);
  EXPECT_TRUE(
      BXCMessage::messageWithCoreMessage(
          Incoming(Message::kStanzaHeadline, 0, WireNumber(BXCMessageContentTypeFeedAction), ""))
          ->isFeedMessage());
  EXPECT_TRUE(Incoming(Message::kStanzaHeadline, 1, WireNumber(BXCMessageContentTypeComment), "")
                  .IsCommentMessage());
  Message mail = Incoming(Message::kStanzaChat, 2, WireNumber(BXCMessageContentTypeMail), "");
  // The message has no text, so the preview can only come from its content type.
  mail.GenPreview();
  EXPECT_EQ(mail.preview, "新邮件通知");
}

TEST_F(BXCMessageTest, RowsShowTheSendStatusOfUnsentMessagesOnly) {
  EXPECT_EQ(BXCChatRowStatusForMessageState(BXCMessageStateFailed), BXCChatRowStatusFailed);
  EXPECT_EQ(BXCChatRowStatusForMessageState(BXCMessageStateSending), BXCChatRowStatusSending);
  // A normal message gives no status at all, which is different from status 0, the number of a
  // message being sent.
  EXPECT_EQ(BXCChatRowStatusForMessageState(BXCMessageStateNormal), std::nullopt);
  EXPECT_EQ(WireNumber(BXCChatRowStatusFailed), 3);
  EXPECT_EQ(WireNumber(BXCChatRowStatusSending), 0);
}

TEST_F(BXCMessageTest, CoreCopiesKeepTheStanzaKindAndDevice) {
  // Each core message carries "im1" and "c1" alike. The stanza decides which is kept: none for a
  // headline, the session for a chat, the channel for a group chat. Sent here means that a chat's
  // client id equals this device's id, so the channel message with the same id still gives false.
  const struct {
    const char* name;
    Message core;
    bool feed;
    bool toIM;
    bool sentHere;
    const char* channel;
  } cases[] = {
      {"headline of content type 0", Incoming(Message::kStanzaHeadline, 0, 0, ""), true, false,
       false, ""},
      {"chat sent by this device", Incoming(Message::kStanzaChat, 2, 1, kTestDeviceId), false, true,
       true, "im1"},
      {"chat sent by another device", Incoming(Message::kStanzaChat, 2, 1, "device-2"), false, true,
       false, "im1"},
      {"channel message", Incoming(Message::kStanzaGroupchat, 1, 1, kTestDeviceId), false, false,
       false, "c1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto message = BXCMessage::messageWithCoreMessage(c.core);
    EXPECT_EQ(message->isFeedMessage(), c.feed);
    // Starts as the opposite of the expected answer, so isToIM fails the case if it leaves the
    // flag unwritten, even when it returns false.
    bool sentHere = !c.sentHere;
    EXPECT_EQ(message->isToIM(&sentHere), c.toIM);
    EXPECT_EQ(sentHere, c.sentHere);
    EXPECT_EQ(message->channelID(), c.channel);
    // The choice must also stand in the core copy handed back, not just in the getter.
    EXPECT_EQ(message->coreMessage().channelID, c.channel);
  }
}

TEST_F(BXCMessageTest, ADirectMessageBelongsToItsSession) {
  const auto message = BXCMessage::textMessageWithToIM("im1", "u2", "hi", false);
  // A channel set on a direct message does not show: channelID() goes on answering with the
  // session id.
  message->setChannelID("x");
  EXPECT_EQ(message->channelID(), "im1");
  EXPECT_EQ(message->toID(), "u2");
  bool sentHere = false;
  EXPECT_TRUE(message->isToIM(&sentHere));
  EXPECT_FALSE(message->isToChannel());
}

TEST_F(BXCMessageTest, SetupWritesEveryField) {
  const auto message = BXCMessage::create();
  // The null session id reads back as an empty string, and the time 5.5 is cut to 5.0 like one
  // given to setCreatedAt.
  message->setupMessageWithClientMessageID("77", "u1", "u2", BXCMessageFromTypeUser,
                                           BXCChannelTypeIM, BXCMessageContentTypeMail, 3, "text",
                                           std::nullopt, 1, 5.5, "u1");
  EXPECT_EQ((Texts{message->clientMessageID(), message->fromID(), message->toID(), message->text(),
                   message->IMID(), message->uid()}),
            (Texts{"77", "u1", "u2", "text", "", "u1"}));
  EXPECT_EQ((std::vector<int64_t>{WireNumber(message->fromType()), WireNumber(message->toType()),
                                  WireNumber(message->contentType()),
                                  static_cast<int64_t>(message->clientType()),
                                  static_cast<int64_t>(message->enableMarkdown())}),
            (std::vector<int64_t>{1, 2, 12, 3, 1}));
  EXPECT_EQ(message->createdAt(), 5.0);
}

TEST_F(BXCMessageTest, DerivedObjectsReadTheirJsonOrGiveNothing) {
  // The file name becomes the entity's id and the duration loses its fraction, 3.9 to 3.0. The new
  // message starts out in the failed state.
  const auto voice = BXCMessage::voiceMessageWithFileName("1700000000.amr", 3.9);
  ASSERT_NE(voice->entity(), nullptr);
  EXPECT_EQ(voice->entity()->entityID(), "1700000000.amr");
  EXPECT_EQ(voice->entity()->duration(), 3.0);
  EXPECT_EQ(voice->state(), BXCMessageStateFailed);

  const auto message = BXCMessage::create();
  message->setEntityJSON("{not json");
  message->setAttachmentJSON("{not json");
  message->setText("not json");
  EXPECT_EQ(message->entity(), nullptr);
  EXPECT_EQ(message->attachmentFromJSON(), nullptr);
  // Unlike the entity and the attachment, the action is never null here: unreadable text gives an
  // object of type 0 with empty strings, so its fields can be read without a check.
  const auto empty = message->action();
  EXPECT_EQ(empty->type(), 0u);
  EXPECT_EQ((Texts{empty->channelID(), empty->UID(), empty->sessionID()}), (Texts{"", "", ""}));
  // Each call builds a new object. The first is still held, so its address cannot have been used
  // again for the second.
  EXPECT_NE(message->action(), empty);

  message->setAttachmentJSON(ReadFixture("attachment_card.json"));
  EXPECT_NE(message->attachmentFromJSON(), nullptr);
  message->setText(ReadFixture("feed_group_call_joined.json"));
  const auto action = message->action();
  EXPECT_EQ(action->type(), 51u);
  EXPECT_EQ(action->channelID(), "57318c4e2b7f4a0012c3d9e1");
  EXPECT_EQ(action->UID(), "u1");
  EXPECT_EQ(action->sessionID(), "c7d8e9f0a1b2c3d4e5f6a7b8c9d0e1f2");
  // The list is passed on as it came, with the empty item between its commas.
  EXPECT_EQ(action->groupCallJoinedUID(), "u1,u2,,u3");
}

TEST_F(BXCMessageTest, StarsGiveOnlyReadableMessageItems) {
  Star message_star;
  ASSERT_TRUE(message_star.InitWithJsonOrDie(
      R"({"_id": "s1", "type": 1, "reference": {"_id": "m1", "text": "hi"}})"));
  Star entity_star;
  ASSERT_TRUE(entity_star.InitWithJsonOrDie(ReadFixture("star_entity.json")));

  const auto star = BXCStar::starWithCoreStar(message_star);
  EXPECT_EQ(star->starID(), "s1");
  EXPECT_EQ(star->type(), 1u);
  ASSERT_NE(star->toMessage(), nullptr);
  EXPECT_EQ(star->toMessage()->messageID(), "m1");
  // The content is parsed anew on each call, so breaking it takes away a message that was readable
  // a moment ago, while the star's id stays.
  star->setContentJSON("{broken");
  EXPECT_EQ(star->toMessage(), nullptr);
  EXPECT_EQ(star->starID(), "s1");

  const auto file = BXCStar::starWithCoreStar(entity_star);
  EXPECT_EQ(file->type(), 2u);
  EXPECT_EQ(file->toMessage(), nullptr);
  // A star without any content gives null as well.
  EXPECT_EQ(BXCStar::create()->toMessage(), nullptr);
}

}  // namespace
}  // namespace brixo::test
