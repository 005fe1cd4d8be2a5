/*
 * Turns the forms a message can take into one Message: JSON, a received XMPP stanza, or a text or
 * voice message the user has just made; it also writes the stanza of an outgoing text. The readers
 * of JSON and stanzas fill the raw fields first, then settle the sender and conversation, and
 * derive the preview last. Questions such as whether a message is the user's own compare these
 * fields with the session at the time of the call, so the answer can change when the session does.
 */
#include "core/chat/message.h"

#include <gloox/tag.h>

#include <concepts>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "core/chat/action.h"
#include "core/chat/attachment.h"
#include "core/chat/client_message_id.h"
#include "core/chat/message_formatter.h"
#include "core/director/director.h"
#include "core/entity/entity.h"
#include "core/user/user.h"
#include "core/utils/clock.h"
#include "core/utils/coding_interface.h"
#include "core/utils/commons.h"
#include "core/utils/json_keys.h"
#include "core/utils/json_writer.h"
#include "core/utils/log.h"
#include "core/utils/string_split.h"
#include "core/xmpp/received_stanza.h"
#include "core/xmpp/stanza_document.h"

namespace brixo {
namespace {

const char kJsonKeyToId[] = "id";
const char kJsonKeyClient[] = "client";
const char kJsonKeyBody[] = "body";
const char kJsonKeyMarkdown[] = "markdown";
const char kJsonKeyInlineAttachment[] = "inline_attachment";
const char kJsonKeyAttachment[] = "attachment";
const char kJsonKeyIsStar[] = "is_star";

// Shown instead of the text; they read "new mail notice" and "voice message".
const char kPreviewMail[] = "新邮件通知";
const char kPreviewVoice[] = "语音消息";

// The member as json11 would dump it; an absent one is "null".
std::string DumpMember(const Json& object, const char* key) {
  const Json* member = json::Member(object, key);
  return member ? json::Write(*member) : json::Write(Json());
}

constexpr int32_t kClientDesktop = 0;

// Stored rows carry this prefix in their ids, so changing it would cut off the local rows of an
// earlier process.
const char kLocalMessageIdPrefix[] = "local_";

// The signed-in user and this device; empty without a session.
struct SessionIds {
  std::string uid;
  std::string device_id;
};

SessionIds CurrentSession() {
  const std::shared_ptr<Director> director = Director::SharedDefaultDirector();
  const std::shared_ptr<const User> me = director ? director->me() : nullptr;
  // A director without a user counts as no session, so both ids come back empty; code that
  // compares them has to rule out the empty id first.
  if (!me) return {};
  return {me->uid(), director->device_id()};
}

std::string ChannelDomain() { return "channel." + XMPP_DOMAIN(); }

// XMPP also knows the type "normal"; it has no entry here and is refused like any other name.
std::optional<Message::StanzaType> StanzaTypeFromName(const std::string& name) {
  if (name == "chat") return Message::kStanzaChat;
  if (name == "groupchat") return Message::kStanzaGroupchat;
  if (name == "headline") return Message::kStanzaHeadline;
  if (name == "error") return Message::kStanzaError;
  return std::nullopt;
}

// Each copies a child's text into the field only when the child is there and holds text.
void ReadChild(const gloox::Tag& stanza, const std::string& name, std::string* field) {
  if (auto text = ReceivedStanza::ChildText(stanza, name)) *field = std::move(*text);
}

// A kind by its wire number.
template <WireKind Kind>
void ReadChild(const gloox::Tag& stanza, const std::string& name, Kind* field) {
  if (const auto text = ReceivedStanza::ChildText(stanza, name)) {
    *field = FromWire<Kind>(ReceivedStanza::LeadingDecimal(*text));
  }
}

// A number keeps every bit its field holds; one too large for it is the largest.
template <std::integral Number>
void ReadChild(const gloox::Tag& stanza, const std::string& name, Number* field) {
  if (const auto text = ReceivedStanza::ChildText(stanza, name)) {
    // For a 32-bit signed field, 3000000000 becomes 2147483647. std::cmp_less_equal compares the
    // true values whether Number is signed or not, which a plain <= between mixed types would not.
    const int64_t number = ReceivedStanza::LeadingDecimal(*text);
    *field = std::cmp_less_equal(number, std::numeric_limits<Number>::max())
                 ? static_cast<Number>(number)
                 : std::numeric_limits<Number>::max();
  }
}

// A flag is set only by the number 1.
void ReadChild(const gloox::Tag& stanza, const std::string& name, bool* field) {
  // bool is an integral type too, but this plain function wins over the template. There, 2 would
  // be cut to the largest bool, which is true; here it gives false.
  if (const auto text = ReceivedStanza::ChildText(stanza, name)) {
    *field = ReceivedStanza::LeadingDecimal(*text) == 1;
  }
}

void ReadAttribute(const gloox::Tag& stanza, const std::string& name, std::string* field) {
  if (auto value = ReceivedStanza::AttributeIfPresent(stanza, name)) *field = std::move(*value);
}

std::unique_ptr<Message> NewTextMessage(ChannelType kind, const std::string& channel_id,
                                        const std::string& text) {
  // Without a session the message is still built, with empty user and device ids.
  const SessionIds session = CurrentSession();
  auto message = std::make_unique<Message>();
  message->channelID = channel_id;
  message->text = text;
  message->clientID = session.device_id;
  // Each call draws a new id, so building the same text twice makes two separate sends.
  message->clientMessageID = NextClientMessageId();
  message->fromType = FromType::kUser;
  message->clientType = kClientDesktop;
  message->enableMarkdown = false;
  message->toType = kind;
  message->fromID = session.uid;
  message->uid = session.uid;
  message->createdAt = Clock::NowSeconds();
  message->contentType = ContentType::kText;
  return message;
}

}  // namespace

std::unique_ptr<Message> Message::Clone() const { return std::make_unique<Message>(*this); }

bool Message::InitWithJsonOrDie(const std::string& json) {
  Json object;
  // Text that does not parse leaves the fields untouched.
  if (!ParseModelJson(json, "Message died with error: ", &object)) return false;
  return InitWithJsonValue(object);
}

bool Message::InitWithJsonValue(const Json& object) {
  const Json& from = json::Object(object, kJsonKeyFrom);
  const Json& to = json::Object(object, kJsonKeyTo);
  const Json& body = json::Object(object, kJsonKeyBody);
  state = MessageState::kNormal;
  messageID = json::Text(object, kJsonKeyId);
  fromID = json::Text(from, kJsonKeyUid);
  toID = json::Text(to, kJsonKeyToId);
  fromType = FromWire<FromType>(json::Int32(from, kJsonKeyType));
  toType = FromWire<ChannelType>(json::Int32(to, kJsonKeyType));
  clientType = json::Int32(object, kJsonKeyClient);
  contentType = FromWire<ContentType>(json::Int32(object, kJsonKeyType));
  text = json::Text(body, kJsonKeyContent);
  enableMarkdown = json::Flag(body, kJsonKeyMarkdown);
  // The names cross over: the body's inline_attachment becomes the attachment and its attachment
  // becomes the entity, the same split as bx_inline and bx_entity in a stanza.
  attachmentJSON = DumpMember(body, kJsonKeyInlineAttachment);
  entityJSON = DumpMember(body, kJsonKeyAttachment);
  createdAt = json::Seconds(object, kJsonKeyCreatedAt);
  star = json::Flag(object, kJsonKeyIsStar);
  visible = true;
  clientMessageID = "0";
  uid = fromID;
  // The receiver's id serves as conversation id for both kinds; a direct message needs it in IMID
  // as well, because ChannelID() reads that field for its kind.
  channelID = toID;
  if (toType == ChannelType::kIM) IMID = toID;
  // Has to come last, as the preview is chosen by the content and sender types and taken from the
  // text or one of the JSON fields set above.
  GenPreview();
  return true;
}

bool Message::InitWithXmppXmlOrDie(const std::string& xml) {
  const std::unique_ptr<gloox::Tag> stanza = ReceivedStanza::Parse(xml);
  return stanza != nullptr && InitWithStanza(*stanza);
}

bool Message::InitWithStanza(const gloox::Tag& stanza) {
  if (stanza.name() != "message") return false;
  const std::optional<StanzaType> type =
      StanzaTypeFromName(ReceivedStanza::Attribute(stanza, "type"));
  if (!type) {
    log("Unknown message type");
    stanzaType = kStanzaUnknown;
    return false;
  }
  stanzaType = *type;
  // An error stanza is accepted with only its type read. Its ids, text and conversation keep what
  // they held before, so ask IsErrorMessage before using them.
  if (stanzaType == kStanzaError) return true;
  state = MessageState::kNormal;
  messageID = ReceivedStanza::Attribute(stanza, "id");
  const std::string& from = ReceivedStanza::Attribute(stanza, "from");
  const std::vector<std::string> from_pieces = SplitNonEmpty(from, '@');
  // From here on a false result leaves the message partly filled, and the caller should drop it.
  if (from_pieces.size() != 2) return false;
  fromID = from_pieces[0];
  const std::vector<std::string> to_pieces =
      SplitNonEmpty(ReceivedStanza::Attribute(stanza, "to"), '@');
  if (to_pieces.size() != 2) return false;
  toID = to_pieces[0];
  // Must run before ReadStanzaAddressing, which decides by the content type, channel type and IMID
  // read here.
  ReadStanzaExtras(stanza);
  // Without a time of its own a message is filed when it came, not in 1970.
  if (!ReceivedStanza::ChildText(stanza, "tstamp")) createdAt = Clock::NowSeconds();
  if (!ReadStanzaAddressing(from)) return false;
  GenPreview();
  return true;
}

// The type of each field picks the ReadChild overload that parses it. A missing child or attribute
// leaves its field alone, so a Message read into twice could keep values of the first stanza.
void Message::ReadStanzaExtras(const gloox::Tag& stanza) {
  ReadAttribute(stanza, "client_message_id", &clientMessageID);
  ReadAttribute(stanza, "client_id", &clientID);
  ReadChild(stanza, "body", &text);
  ReadChild(stanza, "bx_type", &contentType);
  ReadChild(stanza, "tstamp", &createdAt);
  ReadChild(stanza, "bx_sid", &IMID);
  ReadChild(stanza, "bx_ft", &fromType);
  ReadChild(stanza, "bx_tt", &toType);
  ReadChild(stanza, "bx_client", &clientType);
  ReadChild(stanza, "bx_mk", &enableMarkdown);
  ReadChild(stanza, "bx_entity", &entityJSON);
  ReadChild(stanza, "bx_inline", &attachmentJSON);
}

bool Message::ReadStanzaAddressing(const std::string& from) {
  // A feed action passes without a conversation: uid and channelID are not set for it here.
  if (stanzaType == kStanzaHeadline && contentType == ContentType::kFeedAction) return true;
  // The sender's address names the user who wrote a direct message, not the conversation; that id
  // came separately in bx_sid.
  if (toType == ChannelType::kIM) {
    uid = fromID;
    channelID = IMID;
  } else if (toType == ChannelType::kChannel) {
    // A channel message comes from the channel with the sender as resource.
    const std::vector<std::string> pieces = SplitNonEmpty(from, '/');
    // An address without a resource names no sender, so the message is refused rather than filed
    // under the channel's own id.
    if (pieces.size() != 2) return false;
    uid = pieces[1];
    channelID = fromID;
  } else {
    // An unknown kind is logged but not refused; uid and channelID stay unset, and ChannelID()
    // gives an empty string.
    log("Message InitWithXmppXmlOrDie unknown channel type");
  }
  return true;
}

bool Message::InitWithVoiceOrDie(const std::string& voice_id, int64_t duration_seconds) {
  // A new voice message counts as failed until other code changes its state. Neither its
  // conversation nor its preview is filled in here.
  state = MessageState::kFailed;
  contentType = ContentType::kVoice;
  fromType = FromType::kUser;
  uid = CurrentSession().uid;
  entityJSON = json::Write({{"_id", voice_id}, {"addition", {{"duration", duration_seconds}}}});
  createdAt = Clock::NowSeconds();
  return true;
}

std::unique_ptr<Message> Message::TextMessageForChannel(const std::string& channel_id,
                                                        const std::string& text) {
  // toID stays unset, since a channel is addressed by channelID.
  return NewTextMessage(ChannelType::kChannel, channel_id, text);
}

std::unique_ptr<Message> Message::TextMessageForIM(const std::string& im_id,
                                                   const std::string& peer_uid,
                                                   const std::string& text) {
  auto message = NewTextMessage(ChannelType::kIM, im_id, text);
  message->IMID = im_id;
  // A direct message needs both ids: IMID names the conversation it is kept under, toID the user
  // it is delivered to.
  message->toID = peer_uid;
  return message;
}

std::string Message::XmppTextMessage(ChannelType kind, const std::string& channel_id,
                                     const std::string& peer_uid, const std::string& text,
                                     const std::string& client_message_id) {
  // Other kinds have no address to send to, and the empty string tells the caller so.
  if (kind != ChannelType::kChannel && kind != ChannelType::kIM) return "";
  const SessionIds session = CurrentSession();
  StanzaDocument document;
  tinyxml2::XMLElement* stanza = document.NewRoot("message");
  // Channels have a subdomain of their own, so a channel and a user with the same id still get
  // different addresses.
  const std::string to = kind == ChannelType::kChannel ? channel_id + "@" + ChannelDomain()
                                                       : peer_uid + "@" + XMPP_DOMAIN();
  const std::string from = session.uid + "@" + XMPP_DOMAIN();
  stanza->SetAttribute("type", kind == ChannelType::kChannel ? "groupchat" : "chat");
  stanza->SetAttribute("to", to.c_str());
  stanza->SetAttribute("from", from.c_str());
  // ReadStanzaExtras reads both ids back from an incoming stanza: the first links it to the
  // pending send, and by the second IsMySentParsedMessage knows this device.
  stanza->SetAttribute("client_message_id", client_message_id.c_str());
  stanza->SetAttribute("client_id", session.device_id.c_str());
  document.AddChild(stanza, "body", text);
  document.AddChild(stanza, "bx_ft", std::to_string(WireNumber(FromType::kUser)));
  document.AddChild(stanza, "bx_tt", std::to_string(WireNumber(kind)));
  // The content type, client and markdown values match those NewTextMessage gives the local copy,
  // so a change here belongs there too.
  document.AddChild(stanza, "bx_type", std::to_string(WireNumber(ContentType::kText)));
  document.AddChild(stanza, "bx_client", std::to_string(kClientDesktop));
  document.AddChild(stanza, "bx_mk", "0");
  document.AddChild(stanza, "bx_ac");
  // For a channel the address already names the conversation; a direct message goes to a user and
  // has to carry its conversation id here.
  document.AddChild(stanza, "bx_sid", kind == ChannelType::kIM ? channel_id : "");
  std::string xml = document.Print();
  log("Message::XMPPTextMessage is : %s", xml.c_str());
  return xml;
}

// Client message id 1700000000 becomes local_1700000000; ClientMessageIdOfLocalId turns it back.
std::string Message::LocalMessageId(const std::string& client_message_id) {
  return kLocalMessageIdPrefix + client_message_id;
}

std::string Message::ClientMessageIdOfLocalId(const std::string& message_id) {
  const std::string prefix = kLocalMessageIdPrefix;
  // At least one character must follow the prefix. Both a bare "local_" and an id without the
  // prefix, such as "55", give the client message id of a new Message instead.
  if (message_id.size() <= prefix.size() || message_id.compare(0, prefix.size(), prefix) != 0) {
    return Message().clientMessageID;
  }
  return message_id.substr(prefix.size());
}

// Picks the field by kind: with IMID "c9" and toID "u7", a direct message gives "c9" here, while
// Addressee gives "u7".
std::string Message::ChannelID() const {
  if (toType == ChannelType::kChannel) return channelID;
  if (toType == ChannelType::kIM) return IMID;
  return "";
}

Conversation Message::Addressee() const {
  // toID is the receiver, so it is the peer only in a message the user writes, not in one the peer
  // sent.
  return {toType, toType == ChannelType::kChannel ? channelID : toID};
}

std::string Message::ServiceId() const { return stanzaType == kStanzaHeadline ? uid : ""; }

std::unique_ptr<Attachment> Message::GetAttachment() const {
  auto attachment = std::make_unique<Attachment>();
  // Null tells the caller that attachmentJSON could not be read as an attachment.
  if (!attachment->InitWithJsonOrDie(attachmentJSON)) return nullptr;
  return attachment;
}

bool Message::IsFeedMessage(std::unique_ptr<Action>* action) const {
  if (stanzaType != kStanzaHeadline || contentType != ContentType::kFeedAction) return false;
  // `action` may be null when only the answer matters. It is filled from the JSON in the text, and
  // left as it was when the answer is false.
  if (action != nullptr) {
    *action = std::make_unique<Action>();
    (*action)->InitWithJson(text);
  }
  return true;
}

bool Message::IsToIM(bool* is_my_sent) const {
  if (toType != ChannelType::kIM) return false;
  // Written for direct messages only, so the caller should give the flag a starting value.
  if (is_my_sent != nullptr) *is_my_sent = IsMySentParsedMessage();
  return true;
}

bool Message::IsMySentParsedMessage() const {
  const std::string device_id = CurrentSession().device_id;
  // Compares the device, not the user: a message the same user sent from another device gives
  // false here but true from IsFromMe. Without the empty check, a message lacking a client id
  // would match when there is no session.
  return stanzaType == kStanzaChat && !device_id.empty() && clientID == device_id;
}

bool Message::IsToChannel() const { return toType == ChannelType::kChannel; }

bool Message::IsErrorMessage() const { return stanzaType == kStanzaError; }

bool Message::IsCommentMessage() const {
  return stanzaType == kStanzaHeadline && contentType == ContentType::kComment;
}

bool Message::IsMentionedMe() const {
  const std::string me = CurrentSession().uid;
  // With nobody signed in the search would be for a bare "@", which many texts contain; the empty
  // check prevents that.
  return !me.empty() && text.find("@" + me) != std::string::npos;
}

bool Message::IsFromMe() const {
  const std::string me = CurrentSession().uid;
  // Without the empty check, a message that has no uid would pass as the user's own when nobody is
  // signed in.
  return !me.empty() && uid == me;
}

// The order matters where several cases fit: a mail from an entity keeps the mail preview, but a
// voice message from an entity shows the entity's public URL.
void Message::GenPreview() {
  if (contentType == ContentType::kMail) {
    preview = kPreviewMail;
    return;
  }
  if (contentType == ContentType::kAttachmentCard) {
    Attachment attachment;
    // When this JSON cannot be read the preview stays as it was and does not fall back to the
    // text; the entity case below does the same.
    if (attachment.InitWithJsonOrDie(attachmentJSON)) preview = attachment.fallback();
    return;
  }
  if (fromType == FromType::kEntity) {
    Entity entity;
    if (entity.InitWithJsonOrDie(entityJSON)) preview = entity.public_url();
    return;
  }
  if (contentType == ContentType::kVoice) {
    preview = kPreviewVoice;
    return;
  }
  preview = MessageFormatter::SharedFormatter()->ExtractDisplayString(text);
}

}  // namespace brixo
