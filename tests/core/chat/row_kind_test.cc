/*
 * Tests how RowKindOf sorts a message into the kind of row that shows it, from its sender kind,
 * content type, entity JSON and stanza type. The first test sets those fields directly through
 * MessageOf; the second lets InitWithXmppXmlOrDie fill them from stanzas, so that the number
 * parsing is covered too. Two results stand apart: kNone for messages that get no row, and
 * kUnsupported for those whose content cannot be shown.
 */
#include "core/chat/row_kind.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "core/chat/message.h"

namespace brixo {
namespace {

constexpr char kVoiceFile[] = R"({"_id": "5f1c0a7e9b2d4c3e8a6f1d31", "addition": {"duration": 4}})";
// Also serves as the entity of pictures, documents and snippets: its own type, 6, does not decide
// the row there, the message's content type does.
constexpr char kPdf[] =
    R"({"_id": "f1", "name": "plan.pdf", "type": 6, "addition": {"ext": "pdf", "size": 9}})";

// The last three members have defaults, so a row of the table names them only where they matter.
// "null" is the entity text of a message that carries none.
struct Case {
  const char* label;
  RowKind kind;
  int32_t from;
  int32_t content;
  std::string entity = "null";
  std::string text = "hi";
  Message::StanzaType stanza = Message::kStanzaUnknown;
};

// Fields not set here keep the initial values of a new Message.
Message MessageOf(const Case& c) {
  Message message;
  message.fromType = FromWire<FromType>(c.from);
  message.contentType = FromWire<ContentType>(c.content);
  message.entityJSON = c.entity;
  message.text = c.text;
  message.stanzaType = c.stanza;
  return message;
}

TEST(RowKindTest, EachMessageHasOneRowKind) {
  // The ends of the int32_t range have to fall through to kUnsupported like other unknown content
  // types.
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  // The sender kind outranks the content: sender 4 with a readable file still gives kNone. An
  // error stanza gives kNone too, and so does content type 0 in a headline, while a comment keeps
  // its row there. Pictures, files and documents need an entity that parses and has an id; link
  // previews and comments do without. Voice asks for more: the id must be a non-empty string with
  // no path in it, and an extension or type, if given, must not name another sort of file, so
  // "AMR" passes and "png" or type 5 does not.
  const Case cases[] = {
      {"text", RowKind::kText, 1, 1},
      {"a service's text", RowKind::kText, 2, 1},
      {"a file event's text", RowKind::kText, 3, 1},
      {"an empty text", RowKind::kText, 1, 1, "null", ""},
      {"activity", RowKind::kActivity, 1, 3},
      {"an empty activity", RowKind::kActivity, 1, 3, "null", ""},
      {"link preview", RowKind::kLinkPreview, 1, 4},
      {"picture", RowKind::kImage, 1, 5, kPdf},
      {"file", RowKind::kFile, 1, 6, kPdf},
      {"a file with no file", RowKind::kUnsupported, 1, 6, "null"},
      {"a file whose JSON does not read", RowKind::kUnsupported, 1, 6, "{"},
      {"a file without an id", RowKind::kUnsupported, 1, 6, R"({"name": "plan.pdf"})"},
      {"a picture with no file", RowKind::kUnsupported, 1, 5, "null"},
      {"a document with no file", RowKind::kUnsupported, 1, 7, "null"},
      {"a snippet with no file", RowKind::kUnsupported, 1, 8, ""},
      {"a link preview with no page", RowKind::kLinkPreview, 1, 4, "null"},
      {"a comment with no file", RowKind::kComment, 1, 22, "null"},
      {"document", RowKind::kDocument, 1, 7, kPdf},
      {"snippet", RowKind::kDocument, 1, 8, kPdf},
      {"shown like a document", RowKind::kDocument, 1, 31, kPdf},
      {"mail", RowKind::kMail, 1, 12},
      {"comment", RowKind::kComment, 1, 22},
      {"a comment's headline", RowKind::kComment, 1, 22, "null", "hi", Message::kStanzaHeadline},
      {"card", RowKind::kCard, 2, 32},
      {"voice", RowKind::kVoice, 1, 33, kVoiceFile, ""},
      {"voice named as AMR", RowKind::kVoice, 1, 33, R"({"_id": "v-1_a", "ext": "AMR"})"},
      {"voice with no file", RowKind::kUnsupported, 1, 33, "null"},
      {"voice whose JSON does not read", RowKind::kUnsupported, 1, 33, "{"},
      {"voice with a document", RowKind::kUnsupported, 1, 33, kPdf},
      {"voice with a picture's extension", RowKind::kUnsupported, 1, 33,
       R"({"_id": "v1", "ext": "png"})"},
      {"voice of a picture", RowKind::kUnsupported, 1, 33, R"({"_id": "v1", "type": 5})"},
      {"voice whose id is a path", RowKind::kUnsupported, 1, 33, R"({"_id": "a/v1"})"},
      {"voice whose id climbs", RowKind::kUnsupported, 1, 33, R"({"_id": "../v1"})"},
      {"voice whose id is a number", RowKind::kUnsupported, 1, 33, R"({"_id": 7})"},
      {"voice with an empty id", RowKind::kUnsupported, 1, 33, R"({"_id": ""})"},
      {"content type not set", RowKind::kUnsupported, 1, -1},
      {"feed action outside a headline", RowKind::kUnsupported, 1, 0},
      {"2", RowKind::kUnsupported, 1, 2},
      {"an entity no row draws", RowKind::kUnsupported, 1, 14, kPdf},
      {"a number added later", RowKind::kUnsupported, 1, 40},
      {"the largest number", RowKind::kUnsupported, 1, kMax},
      {"the smallest number", RowKind::kUnsupported, 1, kMin},
      {"no sender kind", RowKind::kNone, 0, 1},
      {"an unknown sender kind", RowKind::kNone, 4, 6, kPdf},
      {"a negative sender kind", RowKind::kNone, -1, 1},
      {"a feed action", RowKind::kNone, 1, 0, "null", "hi", Message::kStanzaHeadline},
      {"an error", RowKind::kNone, 1, 1, "null", "hi", Message::kStanzaError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RowKindOf(MessageOf(c)), c.kind) << c.label;
  }
}

// As the wire brings them: the stanza's numbers become the kinds above.
TEST(RowKindTest, StanzasFromTheWireReadAsTheirRows) {
  // bx_ft is 1 in each stanza, because an unknown sender kind would give kNone and hide the
  // content rule under test. The resource u2 is needed for a channel message to read at all. The
  // entity's double quotes may stand unescaped, since they are in element text and not in an
  // attribute.
  const auto stanza = [](const std::string& type, const std::string& children) {
    return "<message type='" + type +
           "' id='m1' from='c1@channel.brixo.example/u2' to='u1@brixo.example'>"
           "<bx_tt>1</bx_tt><bx_ft>1</bx_ft>" +
           children + "</message>";
  };
  // 4294967336 is 2^32 + 40, more than 32 bits hold. Even cut to its low 32 bits it would be 40,
  // which has no row either, so the result is kUnsupported both ways.
  const struct {
    const char* label;
    std::string xml;
    RowKind kind;
  } cases[] = {
      {"voice",
       stanza("groupchat", "<bx_type>33</bx_type><bx_entity>{\"_id\": \"v1\"}</bx_entity>"),
       RowKind::kVoice},
      {"voice whose id is a path",
       stanza("groupchat", "<bx_type>33</bx_type><bx_entity>{\"_id\": \"x/v1\"}</bx_entity>"),
       RowKind::kUnsupported},
      {"an unknown number", stanza("groupchat", "<bx_type>4294967336</bx_type>"),
       RowKind::kUnsupported},
      {"no content type", stanza("groupchat", "<body/>"), RowKind::kUnsupported},
      {"a feed action", stanza("headline", "<bx_type>0</bx_type>"), RowKind::kNone},
      {"a file",
       stanza("groupchat", std::string("<bx_type>6</bx_type><bx_entity>") + kPdf + "</bx_entity>"),
       RowKind::kFile},
  };
  for (const auto& c : cases) {
    Message message;
    // Stops at a stanza that does not read, since the row kind of a half-filled message would say
    // nothing about the rules.
    ASSERT_TRUE(message.InitWithXmppXmlOrDie(c.xml)) << c.label;
    EXPECT_EQ(RowKindOf(message), c.kind) << c.label;
  }
}

}  // namespace
}  // namespace brixo
