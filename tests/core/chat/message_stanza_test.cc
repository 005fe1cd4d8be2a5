/*
 * Tests the XMPP form of a chat message in both directions: the XML that Message::XmppTextMessage
 * writes, and the fields that InitWithXmppXmlOrDie fills from XML. One test feeds the writer's
 * output back to the reader; the others use stanzas written out by hand, well formed or broken.
 * The fixture keeps a test director installed as the default one while a test runs. The reader
 * table also replaces the clock, which it has to give back at its end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/chat/message.h"
#include "core/utils/clock.h"
#include "support/test_director.h"
#include "support/test_environment.h"

namespace brixo {
namespace {

// The expected stanzas name a sender, u1, and a device, device-1, that no argument of
// XmppTextMessage passes in, so the tests need the default director in place before they write.
class MessageStanzaTest : public ::testing::Test {
 protected:
  void SetUp() override { director_ = test::InstallTestDirector(test::MakeTempDir("wire")); }
  // The default director is shared by the whole process, so it is taken away here and the next
  // test starts without it. director_ itself lives on until the fixture object is destroyed.
  void TearDown() override { Director::ResetDefaultDirector(nullptr); }

  std::shared_ptr<Director> director_;
};

TEST_F(MessageStanzaTest, WritesChannelAndDirectMessages) {
  // A channel is addressed by its own id, c9, at the channel host, so the peer argument is empty
  // and bx_sid stays empty. The whole string is compared: attribute order, indentation and the
  // final newline all count.
  EXPECT_EQ(Message::XmppTextMessage(ChannelType::kChannel, "c9", "", "hi all", "1700000000"),
            "<message type=\"groupchat\" to=\"c9@channel.brixo.test\" from=\"u1@brixo.test\" "
            "client_message_id=\"1700000000\" client_id=\"device-1\">\n"
            "    <body>hi all</body>\n"
            "    <bx_ft>1</bx_ft>\n"
            "    <bx_tt>1</bx_tt>\n"
            "    <bx_type>1</bx_type>\n"
            "    <bx_client>0</bx_client>\n"
            "    <bx_mk>0</bx_mk>\n"
            "    <bx_ac/>\n"
            "    <bx_sid/>\n"
            "</message>\n");
  // A direct message goes to the peer, u2, so the address cannot tell the conversation; the
  // session id s7 travels in bx_sid, and bx_tt is 2 instead of 1.
  EXPECT_EQ(Message::XmppTextMessage(ChannelType::kIM, "s7", "u2", "hi", "1700000001"),
            "<message type=\"chat\" to=\"u2@brixo.test\" from=\"u1@brixo.test\" "
            "client_message_id=\"1700000001\" client_id=\"device-1\">\n"
            "    <body>hi</body>\n"
            "    <bx_ft>1</bx_ft>\n"
            "    <bx_tt>2</bx_tt>\n"
            "    <bx_type>1</bx_type>\n"
            "    <bx_client>0</bx_client>\n"
            "    <bx_mk>0</bx_mk>\n"
            "    <bx_ac/>\n"
            "    <bx_sid>s7</bx_sid>\n"
            "</message>\n");
  // A conversation kind that is neither channel nor direct yields an empty string, not a stanza
  // with a half-built address.
  EXPECT_EQ(Message::XmppTextMessage(static_cast<ChannelType>(3), "c9", "u2", "x", "1"), "");
}

TEST_F(MessageStanzaTest, MarkupCharactersSurviveTheRoundTrip) {
  // Holds what XML would change or refuse if written raw: markup characters, both kinds of quote,
  // the end mark of a CDATA section, and a line break with spaces around it that a trimming reader
  // would lose.
  const std::string body = "<a&b> \"quoted\" 'single' ]]> \n  indented";
  const std::string xml = Message::XmppTextMessage(ChannelType::kIM, "s7", "u2", body, "17");
  // Looks at the escaped form itself, because the round trip alone would not show how the
  // characters were written.
  EXPECT_NE(xml.find("&lt;a&amp;b&gt;"), std::string::npos) << xml;
  Message message;
  ASSERT_TRUE(message.InitWithXmppXmlOrDie(xml));
  EXPECT_EQ(message.text, body);
  EXPECT_EQ(message.clientMessageID, "17");
  EXPECT_EQ(message.clientID, test::kTestDeviceId);
  EXPECT_EQ(message.ChannelID(), "s7");
  // A new Message has enableMarkdown set, so false here proves that bx_mk was read.
  EXPECT_FALSE(message.enableMarkdown) << "bx_mk 0";
}

TEST_F(MessageStanzaTest, ReadsAChannelMessageFromTheServer) {
  Message message;
  // A new Message counts as read; the opposite value shows below whether the reader touches the
  // field.
  message.read = false;
  ASSERT_TRUE(message.InitWithXmppXmlOrDie(
      R"(<message type="groupchat" id="m42" from="c9@channel.brixo.test/u2" to="u1@brixo.test/device-1" )"
      R"(client_message_id="1700000000" client_id="phone-2"><body>hi [@u1|Ann] *now*</body>)"
      R"(<bx_ft>1</bx_ft><bx_tt>1</bx_tt><bx_type>1</bx_type><bx_client>3</bx_client>)"
      R"(<bx_mk>1</bx_mk><bx_ac/><bx_sid/><tstamp>1700000000.9</tstamp></message>)"));
  EXPECT_EQ(message.stanzaType, Message::kStanzaGroupchat);
  EXPECT_EQ(message.messageID, "m42");
  EXPECT_EQ(message.fromID, "c9");
  EXPECT_EQ(message.toID, "u1");
  EXPECT_EQ(message.uid, "u2");
  EXPECT_EQ(message.channelID, "c9");
  EXPECT_EQ(message.ChannelID(), "c9");
  EXPECT_EQ(message.IMID, "");
  EXPECT_EQ(message.clientMessageID, "1700000000");
  EXPECT_EQ(message.clientID, "phone-2");
  EXPECT_EQ(message.fromType, FromType::kUser);
  EXPECT_EQ(message.toType, ChannelType::kChannel);
  EXPECT_EQ(message.contentType, ContentType::kText);
  EXPECT_EQ(message.clientType, 3);
  EXPECT_TRUE(message.enableMarkdown);
  EXPECT_EQ(message.createdAt, 1700000000);
  // The mention [@u1|Ann] shrinks to its label and the asterisks around "now" go.
  EXPECT_EQ(message.preview, "hi @Ann now");
  EXPECT_FALSE(message.read) << "not carried by stanzas";
  EXPECT_TRUE(message.IsMentionedMe());
  EXPECT_FALSE(message.IsFromMe());
}

// The fields are expected for failed reads too, so a row also records how far the reader got.
// Without a "to", fromID is already u2 while createdAt is still 0; a channel address without a
// resource fails later, with createdAt set.
struct ReadCase {
  const char* name;
  std::string xml;
  bool read;
  Message::StanzaType stanza_type;
  std::string from_id;
  std::string uid;
  std::string channel_id;
  int64_t created_at;
};

// A message read without a time of its own takes the time it was read, so
// that it is filed where it came.
TEST_F(MessageStanzaTest, ReaderTable) {
  constexpr int64_t kReceived = 1800000000;
  // The source counts milliseconds. The extra 999 shows that the time is cut to seconds: rounding
  // would give 1800000001.
  Clock::SetSource([] { return kReceived * 1000 + 999; });
  const std::string im_children =
      "<bx_tt>2</bx_tt><bx_sid>s7</bx_sid><bx_type>1</bx_type><body>hey</body>";
  // Empty pieces around a doubled @ are skipped, so u2@@brixo.test/p still gives u2, but three
  // real pieces fail before fromID is set. A time stamp counts by its leading digits: 12abc gives
  // 12, and -5 has none and gives 0. The clock steps in only where tstamp is absent.
  const std::vector<ReadCase> cases = {
      {"chat",
       R"(<message type="chat" from="u2@brixo.test/p" to="u1@brixo.test">)" + im_children +
           "</message>",
       true, Message::kStanzaChat, "u2", "u2", "s7", kReceived},
      {"groupchat",
       R"(<message type="groupchat" from="c9@channel.brixo.test/u2" to="u1@brixo.test"><bx_tt>1</bx_tt></message>)",
       true, Message::kStanzaGroupchat, "c9", "u2", "c9", kReceived},
      {"headline feed keeps uid and channel empty",
       R"(<message type="headline" from="svc@brixo.test" to="u1@brixo.test"><bx_type>0</bx_type><bx_tt>1</bx_tt></message>)",
       true, Message::kStanzaHeadline, "svc", "", "", kReceived},
      {"headline comment is addressed like a channel message",
       R"(<message type="headline" from="c9@channel.brixo.test/svc" to="u1@brixo.test"><bx_type>22</bx_type><bx_tt>1</bx_tt></message>)",
       true, Message::kStanzaHeadline, "c9", "svc", "c9", kReceived},
      {"error reads nothing else",
       R"(<message type="error" from="u2@brixo.test/p" to="u1@brixo.test">)" + im_children +
           "</message>",
       true, Message::kStanzaError, "", "", "", 0},
      {"other type", R"(<message type="normal" from="u2@brixo.test/p" to="u1@brixo.test"/>)", false,
       Message::kStanzaUnknown, "", "", "", 0},
      {"missing type", R"(<message from="u2@brixo.test/p" to="u1@brixo.test"/>)", false,
       Message::kStanzaUnknown, "", "", "", 0},
      {"doubled at",
       R"(<message type="chat" from="u2@@brixo.test/p" to="@u1@brixo.test@">)" + im_children +
           "</message>",
       true, Message::kStanzaChat, "u2", "u2", "s7", kReceived},
      {"three pieces",
       R"(<message type="chat" from="u2@x@brixo.test" to="u1@brixo.test">)" + im_children +
           "</message>",
       false, Message::kStanzaChat, "", "", "", 0},
      {"no to", R"(<message type="chat" from="u2@brixo.test/p">)" + im_children + "</message>",
       false, Message::kStanzaChat, "u2", "", "", 0},
      {"channel without resource",
       R"(<message type="groupchat" from="c9@channel.brixo.test" to="u1@brixo.test"><bx_tt>1</bx_tt></message>)",
       false, Message::kStanzaGroupchat, "c9", "", "", kReceived},
      {"unknown conversation kind goes on",
       R"(<message type="chat" from="u2@brixo.test" to="u1@brixo.test"><bx_tt>7</bx_tt></message>)",
       true, Message::kStanzaChat, "u2", "", "", kReceived},
      {"fractional time stamp",
       R"(<message type="chat" from="u2@brixo.test/p" to="u1@brixo.test"><tstamp>1700000000.9</tstamp>)" +
           im_children + "</message>",
       true, Message::kStanzaChat, "u2", "u2", "s7", 1700000000},
      {"leading digits only",
       R"(<message type="chat" from="u2@brixo.test/p" to="u1@brixo.test"><tstamp>12abc</tstamp>)" +
           im_children + "</message>",
       true, Message::kStanzaChat, "u2", "u2", "s7", 12},
      {"no digits",
       R"(<message type="chat" from="u2@brixo.test/p" to="u1@brixo.test"><tstamp>-5</tstamp>)" +
           im_children + "</message>",
       true, Message::kStanzaChat, "u2", "u2", "s7", 0},
      {"wrong root", R"(<presence type="chat" from="u2@brixo.test/p" to="u1@brixo.test"/>)", false,
       Message::kStanzaUnknown, "", "", "", 0},
      {"not xml", R"(<message type="chat" from="u2@brixo.test/p")", false, Message::kStanzaUnknown,
       "", "", "", 0},
      {"empty", "", false, Message::kStanzaUnknown, "", "", "", 0},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Message message;
    // A plain EXPECT, so the fields are compared after a failed read as well and the clock is
    // given back below even when a row fails.
    EXPECT_EQ(message.InitWithXmppXmlOrDie(c.xml), c.read);
    EXPECT_EQ(message.stanzaType, c.stanza_type);
    EXPECT_EQ(message.fromID, c.from_id);
    EXPECT_EQ(message.uid, c.uid);
    EXPECT_EQ(message.channelID, c.channel_id);
    EXPECT_EQ(message.createdAt, c.created_at);
  }
  // SetSource is static: a source left in place would freeze the time for later tests in the same
  // process.
  Clock::SetSource({});
}

TEST_F(MessageStanzaTest, HostileBodiesReadAsPlainText) {
  const std::string head = R"(<message type="chat" from="u2@brixo.test/p" to="u1@brixo.test">)";
  const std::string tail = "<bx_tt>2</bx_tt><bx_sid>s7</bx_sid></message>";
  // Each pair is a body and the text expected from it. 1 << 20 is 1,048,576 openers that never
  // close; searching the rest of the body anew for each would take about 2^39 steps, and recursing
  // for each a stack frame per character. In the last pair 0xC3 lacks its continuation byte and
  // 0xFF never occurs in UTF-8, yet the stanza still reads, with an empty text.
  const std::vector<std::pair<std::string, std::string>> bodies = {
      {std::string(1 << 20, '['), std::string(1 << 20, '[')},
      {std::string(1 << 20, '*'), std::string(1 << 20, '*')},
      {"[" + std::string(1 << 20, 'x'), "[" + std::string(1 << 20, 'x')},
      // The XML library keeps no text that is not UTF-8, as off the connection.
      {"bad \xC3\x28 utf-8 \xFF", ""},
  };
  for (const auto& [body, read] : bodies) {
    Message message;
    ASSERT_TRUE(message.InitWithXmppXmlOrDie(head + "<body>" + body + "</body>" + tail));
    EXPECT_EQ(message.text, read);
    EXPECT_EQ(message.preview, read);
  }
  Message nested;
  std::string deep = head;
  // None of these elements is closed, nor is the message, so the text is not well formed either;
  // the depth asks that the parser return at all instead of using up the stack.
  for (int i = 0; i < 100000; ++i) deep += "<x>";
  EXPECT_FALSE(nested.InitWithXmppXmlOrDie(deep)) << "too deep for the parser, and no crash";
}

}  // namespace
}  // namespace brixo
