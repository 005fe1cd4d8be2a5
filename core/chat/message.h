#ifndef BRIXO_CORE_CHAT_MESSAGE_H_
#define BRIXO_CORE_CHAT_MESSAGE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/chat/conversation.h"
#include "core/chat/message_kinds.h"
#include "core/utils/json.h"

namespace gloox {
class Tag;
}

namespace brixo {

class Action;
class Attachment;

// One chat message, whatever it came from: a web API reply, a stanza, a
// cache row or an outgoing factory.
class Message {
 public:
  enum StanzaType : int32_t {
    kStanzaChat = 0,
    kStanzaGroupchat = 1,
    kStanzaHeadline = 2,
    kStanzaError = 3,
    kStanzaUnknown = 4,
  };

  Message() = default;
  virtual ~Message() = default;

  std::unique_ptr<Message> Clone() const;

  // Fills the message from one message object of a web API reply. False, with
  // the message unchanged, when the text is not JSON.
  bool InitWithJsonOrDie(const std::string& json);
  // The same reading from a value already parsed.
  bool InitWithJsonValue(const Json& object);
  // Fills the message from an incoming message stanza as the XML library
  // parsed it. An error stanza reads as true with only its kind set; other
  // failures give false.
  bool InitWithStanza(const gloox::Tag& stanza);
  // The same from the stanza's text.
  bool InitWithXmppXmlOrDie(const std::string& xml);
  // Turns the message into an outgoing voice message; always true.
  bool InitWithVoiceOrDie(const std::string& voice_id, int64_t duration_seconds);

  // New outgoing text messages of the signed-in user on this device.
  static std::unique_ptr<Message> TextMessageForChannel(const std::string& channel_id,
                                                        const std::string& text);
  static std::unique_ptr<Message> TextMessageForIM(const std::string& im_id,
                                                   const std::string& peer_uid,
                                                   const std::string& text);
  // The stanza of an outgoing text message; empty for a kind other than 1 or 2.
  static std::string XmppTextMessage(ChannelType kind, const std::string& channel_id,
                                     const std::string& peer_uid, const std::string& text,
                                     const std::string& client_message_id);
  // The id of a message's copy until the server's copy replaces it: "local_"
  // + its client message id, unique where createdAt is only per second.
  static std::string LocalMessageId(const std::string& client_message_id);
  // The client message id of a local id; the default "0" for any other id.
  static std::string ClientMessageIdOfLocalId(const std::string& message_id);

  // The conversation: the channel id of a channel message, the session id of a
  // direct message, else empty.
  std::string ChannelID() const;
  // Where the message is sent: its channel, or the peer of a direct message.
  Conversation Addressee() const;
  // The sending service of a headline, else empty.
  std::string ServiceId() const;
  // Null when the attachment text does not read.
  std::unique_ptr<Attachment> GetAttachment() const;

  // A headline with content type 0. Only then is `action`, when given,
  // replaced by the action read from the text.
  bool IsFeedMessage(std::unique_ptr<Action>* action = nullptr) const;
  // A direct message. Only then is `is_my_sent`, when given, set to
  // IsMySentParsedMessage().
  bool IsToIM(bool* is_my_sent = nullptr) const;
  bool IsMySentParsedMessage() const;
  bool IsToChannel() const;
  bool IsErrorMessage() const;
  bool IsCommentMessage() const;
  // "@" and the signed-in user's id anywhere in the text; false without a session.
  bool IsMentionedMe() const;
  // Sent by the signed-in user; false without a session.
  bool IsFromMe() const;

  // Recomputes `preview` from the content.
  void GenPreview();

  std::string messageID;
  // Read from a channel's stanza it is the channel; read from the web API it
  // is the sender. `uid` is the sender either way.
  std::string fromID;
  std::string toID;
  std::string text;
  int32_t clientType = 0;
  FromType fromType{0};
  ChannelType toType = ChannelType::kNone;
  bool enableMarkdown = true;
  // Not set: no kind has this number.
  ContentType contentType{-1};
  std::string attachmentJSON;
  std::string entityJSON;
  StanzaType stanzaType = kStanzaUnknown;
  std::string clientMessageID = "0";
  int64_t createdAt = 0;
  bool visible = true;
  bool read = true;
  bool star = false;
  std::string uid;
  std::string clientID;
  MessageState state = MessageState::kNormal;
  std::string IMID;
  std::string channelID;
  std::string preview;

 private:
  void ReadStanzaExtras(const gloox::Tag& stanza);
  // Sender and conversation from the stanza's "from"; false when a channel
  // message lacks the sender's resource.
  bool ReadStanzaAddressing(const std::string& from);
};

}  // namespace brixo

#endif  // BRIXO_CORE_CHAT_MESSAGE_H_
