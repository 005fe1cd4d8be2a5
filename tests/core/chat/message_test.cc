/*
 * Tests Message by itself, with no director or connection set up: its initial values, what
 * InitWithJsonOrDie takes from JSON and what it leaves alone, how GenPreview chooses the preview
 * line, and Clone. Several tests first give a field an unusual value, so that a field the code
 * left alone can be told from one it set again.
 */
#include "core/chat/message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/log_capture.h"

namespace brixo {
namespace {

TEST(MessageTest, EmptyMessageHasTheInitialValues) {
  const Message message;
  // The start value is -1 because 0 is a real content type, the feed action.
  EXPECT_EQ(message.contentType, ContentType{-1});
  EXPECT_EQ(message.stanzaType, Message::kStanzaUnknown);
  EXPECT_EQ(message.clientMessageID, "0");
  EXPECT_TRUE(message.visible);
  EXPECT_TRUE(message.read);
  EXPECT_TRUE(message.enableMarkdown);
  EXPECT_FALSE(message.star);
  EXPECT_EQ(message.state, MessageState::kNormal);
  EXPECT_EQ(message.toType, ChannelType::kNone);
  EXPECT_EQ(message.createdAt, 0);
}

TEST(MessageTest, ReadsARecordedDirectMessage) {
  Message message;
  // Three values a new Message does not have. After the read, state is back to normal, while read
  // and clientID keep what was set here.
  message.read = false;
  message.clientID = "kept";
  message.state = MessageState::kFailed;
  ASSERT_TRUE(message.InitWithJsonOrDie(test::ReadFixture("message_direct_card.json")));
  EXPECT_EQ(message.messageID, "5731b2c92b7f4a0012c3db11");
  EXPECT_EQ(message.fromID, "9a8b7c6d5e4f30211203f4e5d6c7b8a9");
  EXPECT_EQ(message.uid, message.fromID);
  EXPECT_EQ(message.toID, "5731a0f42b7f4a0012c3da07");
  EXPECT_EQ(message.channelID, message.toID);
  EXPECT_EQ(message.IMID, message.toID) << "a direct message names its session";
  EXPECT_EQ(message.fromType, FromType::kUser);
  EXPECT_EQ(message.toType, ChannelType::kIM);
  EXPECT_EQ(message.clientType, 3);
  EXPECT_EQ(message.contentType, ContentType::kAttachmentCard);
  EXPECT_EQ(message.text, "build [#c9|general] passed");
  EXPECT_TRUE(message.enableMarkdown);
  // Compared as text, so the spaces after colons and commas count as well as the values.
  EXPECT_EQ(message.attachmentJSON,
            R"({"color": "#36a64f", "fallback": "Build 42 passed", "title": "CI"})");
  EXPECT_EQ(message.entityJSON,
            R"({"_id": "e1", "addition": {"link": "https://acme.brixo.test/f/e1"}})");
  EXPECT_EQ(message.createdAt, 1462961001) << "cut to whole seconds";
  EXPECT_TRUE(message.star);
  EXPECT_EQ(message.preview, "Build 42 passed");
  EXPECT_EQ(message.state, MessageState::kNormal);
  EXPECT_FALSE(message.read) << "not read from JSON";
  EXPECT_EQ(message.clientID, "kept");
  EXPECT_EQ(message.stanzaType, Message::kStanzaUnknown);
}

TEST(MessageTest, AbsentAndMistypedKeysReadAsEmpty) {
  Message message;
  message.IMID = "stale";
  // A value of the wrong JSON type is not converted but reads as zero or empty, and the call still
  // succeeds. The type "1" is a string, so it gives 0, a feed action, and not 1, a text.
  ASSERT_TRUE(message.InitWithJsonOrDie(
      R"({"_id": "m1", "to": {"id": "c1"}, "body": {"markdown": 2}, "is_star": true,
          "created_at": "1700000000", "type": "1"})"));
  // An absent object becomes the text null, not an empty string; code that parses these fields has
  // to expect it.
  EXPECT_EQ(message.attachmentJSON, "null");
  EXPECT_EQ(message.entityJSON, "null");
  EXPECT_EQ(message.toType, ChannelType::kNone);
  EXPECT_EQ(message.IMID, "stale") << "only a direct message sets the session";
  EXPECT_FALSE(message.enableMarkdown) << "markdown only for the number 1";
  EXPECT_FALSE(message.star) << "a JSON true is no flag";
  EXPECT_EQ(message.createdAt, 0);
  EXPECT_EQ(message.contentType, ContentType::kFeedAction);
  EXPECT_EQ(message.fromID, "");
}

TEST(MessageTest, TextThatIsNotJsonLeavesTheMessage) {
  Message message;
  message.messageID = "m1";
  // Has to exist before the read whose error line it is to catch.
  const test::LogCapture log;
  EXPECT_FALSE(message.InitWithJsonOrDie("{\"_id\": "));
  EXPECT_TRUE(log.OneErrorStartingWith("Message died with error: "));
  EXPECT_EQ(message.messageID, "m1");
  EXPECT_EQ(message.contentType, ContentType{-1});
}

TEST(MessageTest, PreviewRules) {
  struct Case {
    const char* name;
    int32_t content_type;
    int32_t from_type;
    std::string attachment;
    std::string entity;
    std::string expected;
  };
  const std::string card = R"({"fallback": "Card text"})";
  const std::string file = R"({"_id": "e1", "addition": {"link": "https://f/e1"}})";
  // The rows fix the order of the rules. Mail and card go by content type even when the sender is
  // a file event (3). A file event then comes before voice: content type 33 shows the link from
  // sender 3 but the voice text from sender 1. Where the JSON a rule needs does not read, the
  // preview stays as it was.
  const std::vector<Case> cases = {
      {"mail", 12, 3, card, file, "新邮件通知"},
      {"card", 32, 3, card, file, "Card text"},
      {"card that does not read", 32, 1, "{", file, "old"},
      {"file event", 1, 3, card, file, "https://f/e1"},
      {"file event that does not read", 33, 3, card, "[", "old"},
      {"voice", 33, 1, card, file, "语音消息"},
  };
  for (const Case& c : cases) {
    Message message;
    message.contentType = FromWire<ContentType>(c.content_type);
    message.fromType = FromWire<FromType>(c.from_type);
    message.attachmentJSON = c.attachment;
    message.entityJSON = c.entity;
    // Neither empty nor an expected result, so a preview left alone differs from one that was
    // cleared.
    message.preview = "old";
    message.GenPreview();
    EXPECT_EQ(message.preview, c.expected) << c.name;
  }
}

TEST(MessageTest, CloneCopiesEveryField) {
  Message message;
  ASSERT_TRUE(message.InitWithJsonOrDie(test::ReadFixture("message_direct_card.json")));
  // Reading JSON does not set clientID or stanzaType, so they are set by hand; left at their
  // initial values, a copy that missed them would still compare equal.
  message.clientID = "d1";
  message.stanzaType = Message::kStanzaHeadline;
  message.clientMessageID = "1700000000";
  const std::unique_ptr<Message> copy = message.Clone();
  EXPECT_NE(copy.get(), &message);
  EXPECT_EQ(copy->messageID, message.messageID);
  EXPECT_EQ(copy->clientID, "d1");
  EXPECT_EQ(copy->stanzaType, Message::kStanzaHeadline);
  EXPECT_EQ(copy->clientMessageID, "1700000000");
  EXPECT_EQ(copy->preview, message.preview);
  EXPECT_EQ(copy->attachmentJSON, message.attachmentJSON);
  EXPECT_EQ(copy->createdAt, message.createdAt);
  EXPECT_EQ(copy->IMID, message.IMID);
}

}  // namespace
}  // namespace brixo
