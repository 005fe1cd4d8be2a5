#ifndef BRIXO_COCOA_CHAT_BXC_MESSAGE_H_
#define BRIXO_COCOA_CHAT_BXC_MESSAGE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cocoa/BXCTypes.h"
#include "core/chat/message.h"
#include "core/chat/row_kind.h"

class BXCAction;
class BXCAttachment;
class BXCChannel;
class BXCEntity;
class BXCIM;

// The core's kinds under their object-API names; each is defined in
// core/chat/message_kinds.h.
using BXCMessageState = brixo::MessageState;
inline constexpr BXCMessageState BXCMessageStateNormal = BXCMessageState::kNormal;
inline constexpr BXCMessageState BXCMessageStateFailed = BXCMessageState::kFailed;
inline constexpr BXCMessageState BXCMessageStateSending = BXCMessageState::kSending;

using BXCMessageContentType = brixo::ContentType;
inline constexpr BXCMessageContentType BXCMessageContentTypeFeedAction =
    BXCMessageContentType::kFeedAction;
inline constexpr BXCMessageContentType BXCMessageContentTypeText = BXCMessageContentType::kText;
inline constexpr BXCMessageContentType BXCMessageContentTypeActivity =
    BXCMessageContentType::kActivity;
inline constexpr BXCMessageContentType BXCMessageContentTypeLinkPreview =
    BXCMessageContentType::kLinkPreview;
inline constexpr BXCMessageContentType BXCMessageContentTypeImage = BXCMessageContentType::kImage;
inline constexpr BXCMessageContentType BXCMessageContentTypeFile = BXCMessageContentType::kFile;
inline constexpr BXCMessageContentType BXCMessageContentTypeDocument =
    BXCMessageContentType::kDocument;
inline constexpr BXCMessageContentType BXCMessageContentTypeSnippet =
    BXCMessageContentType::kSnippet;
inline constexpr BXCMessageContentType BXCMessageContentTypeMail = BXCMessageContentType::kMail;
inline constexpr BXCMessageContentType BXCMessageContentTypeUnshownEntity =
    BXCMessageContentType::kUnshownEntity;
inline constexpr BXCMessageContentType BXCMessageContentTypeComment =
    BXCMessageContentType::kComment;
inline constexpr BXCMessageContentType BXCMessageContentTypeDocumentLike =
    BXCMessageContentType::kDocumentLike;
inline constexpr BXCMessageContentType BXCMessageContentTypeAttachmentCard =
    BXCMessageContentType::kAttachmentCard;
inline constexpr BXCMessageContentType BXCMessageContentTypeVoice = BXCMessageContentType::kVoice;

using BXCChatRowStatus = brixo::ChatRowStatus;
inline constexpr BXCChatRowStatus BXCChatRowStatusSending = BXCChatRowStatus::kSending;
inline constexpr BXCChatRowStatus BXCChatRowStatusFailed = BXCChatRowStatus::kFailed;

// What a row shows for a message in `state`: none for a message sent.
std::optional<BXCChatRowStatus> BXCChatRowStatusForMessageState(BXCMessageState state);

using BXCMessageRowKind = brixo::RowKind;
inline constexpr BXCMessageRowKind BXCMessageRowKindNone = BXCMessageRowKind::kNone;
inline constexpr BXCMessageRowKind BXCMessageRowKindDayHeader = BXCMessageRowKind::kDayHeader;
inline constexpr BXCMessageRowKind BXCMessageRowKindText = BXCMessageRowKind::kText;
inline constexpr BXCMessageRowKind BXCMessageRowKindActivity = BXCMessageRowKind::kActivity;
inline constexpr BXCMessageRowKind BXCMessageRowKindLinkPreview = BXCMessageRowKind::kLinkPreview;
inline constexpr BXCMessageRowKind BXCMessageRowKindImage = BXCMessageRowKind::kImage;
inline constexpr BXCMessageRowKind BXCMessageRowKindFile = BXCMessageRowKind::kFile;
inline constexpr BXCMessageRowKind BXCMessageRowKindDocument = BXCMessageRowKind::kDocument;
inline constexpr BXCMessageRowKind BXCMessageRowKindMail = BXCMessageRowKind::kMail;
inline constexpr BXCMessageRowKind BXCMessageRowKindComment = BXCMessageRowKind::kComment;
inline constexpr BXCMessageRowKind BXCMessageRowKindCard = BXCMessageRowKind::kCard;
inline constexpr BXCMessageRowKind BXCMessageRowKindVoice = BXCMessageRowKind::kVoice;
inline constexpr BXCMessageRowKind BXCMessageRowKindUnsupported = BXCMessageRowKind::kUnsupported;

using BXCMessageFromType = brixo::FromType;
inline constexpr BXCMessageFromType BXCMessageFromTypeUser = BXCMessageFromType::kUser;
inline constexpr BXCMessageFromType BXCMessageFromTypeService = BXCMessageFromType::kService;
inline constexpr BXCMessageFromType BXCMessageFromTypeEntity = BXCMessageFromType::kEntity;

// One chat message: what the app sends and what it is shown. Every property
// reads or writes the owned core message.
class BXCMessage {
 public:
  // init
  static std::shared_ptr<BXCMessage> create();
  // initTextMessageWithToChannel:text:enableMarkdown:, given the channel's id.
  // A new text message has markdown off whatever `enableMarkdown` says.
  static std::shared_ptr<BXCMessage> createTextMessageWithToChannel(const std::string& channelID,
                                                                    const std::string& text,
                                                                    bool enableMarkdown);
  // initTextMessageWithToIM:text:enableMarkdown:, given the session's id and
  // the peer's uid.
  static std::shared_ptr<BXCMessage> createTextMessageWithToIM(const std::string& IMID,
                                                               const std::string& peerUID,
                                                               const std::string& text,
                                                               bool enableMarkdown);
  // initTextMessageWithToChannel:text:enableMarkdown: (null: no channel id)
  static std::shared_ptr<BXCMessage> createTextMessageWithToChannel(
      const std::shared_ptr<BXCChannel>& channel, const std::string& text, bool enableMarkdown);
  // initTextMessageWithToIM:text:enableMarkdown: (null: no ids). The peer is
  // the session's stored uid, so a peer the user cache lacks is still the
  // addressee.
  static std::shared_ptr<BXCMessage> createTextMessageWithToIM(const std::shared_ptr<BXCIM>& IM,
                                                               const std::string& text,
                                                               bool enableMarkdown);
  // initVoiceMessageWithFileName:duration: (whole seconds count)
  static std::shared_ptr<BXCMessage> createVoiceMessageWithFileName(const std::string& fileName,
                                                                    double duration);
  // textMessageWithToChannel:text:enableMarkdown:
  static std::shared_ptr<BXCMessage> textMessageWithToChannel(const std::string& channelID,
                                                              const std::string& text,
                                                              bool enableMarkdown);
  // textMessageWithToIM:text:enableMarkdown:
  static std::shared_ptr<BXCMessage> textMessageWithToIM(const std::string& IMID,
                                                         const std::string& peerUID,
                                                         const std::string& text,
                                                         bool enableMarkdown);
  // textMessageWithToChannel:text:enableMarkdown:
  static std::shared_ptr<BXCMessage> textMessageWithToChannel(
      const std::shared_ptr<BXCChannel>& channel, const std::string& text, bool enableMarkdown);
  // textMessageWithToIM:text:enableMarkdown:
  static std::shared_ptr<BXCMessage> textMessageWithToIM(const std::shared_ptr<BXCIM>& IM,
                                                         const std::string& text,
                                                         bool enableMarkdown);
  // voiceMessageWithFileName:duration:
  static std::shared_ptr<BXCMessage> voiceMessageWithFileName(const std::string& fileName,
                                                              double duration);
  // messageWithCoreMessage: a copy of every field; `channelID` becomes the
  // conversation the core message belongs to.
  static std::shared_ptr<BXCMessage> messageWithCoreMessage(const brixo::Message& message);

  BXCMessage(const BXCMessage&) = delete;
  BXCMessage& operator=(const BXCMessage&) = delete;

  // setupMessageWithClientMessageID:fromID:toID:fromType:toType:contentType:clientType:text:IMID:enableMarkdown:createdAt:uid:
  void setupMessageWithClientMessageID(
      const std::string& clientMessageID, const std::string& fromID, const std::string& toID,
      BXCMessageFromType fromType, BXCChannelType toType, BXCMessageContentType contentType,
      uint64_t clientType, const std::string& text, const std::optional<std::string>& IMID,
      uint64_t enableMarkdown, double createdAt, const std::string& uid);

  std::string messageID() const { return message_->messageID; }
  std::string fromID() const { return message_->fromID; }
  std::string toID() const { return message_->toID; }
  std::string text() const { return message_->text; }
  std::string clientMessageID() const { return message_->clientMessageID; }
  std::string IMID() const { return message_->IMID; }
  std::string attachmentJSON() const { return message_->attachmentJSON; }
  std::string entityJSON() const { return message_->entityJSON; }
  std::string uid() const { return message_->uid; }
  std::string clientID() const { return message_->clientID; }
  std::string preview() const { return message_->preview; }
  // The channel of a channel message, the session of a direct message, else "".
  std::string channelID() const { return message_->ChannelID(); }
  uint64_t enableMarkdown() const { return message_->enableMarkdown ? 1 : 0; }
  BXCMessageFromType fromType() const { return message_->fromType; }
  BXCChannelType toType() const { return message_->toType; }
  uint64_t clientType() const { return Unsigned(message_->clientType); }
  BXCMessageContentType contentType() const { return message_->contentType; }
  BXCMessageState state() const { return message_->state; }
  // Whole seconds since 1970.
  double createdAt() const { return static_cast<double>(message_->createdAt); }
  bool isRead() const { return message_->read; }
  bool isStarred() const { return message_->star; }
  bool star() const { return message_->star; }

  void setMessageID(const std::string& messageID) { message_->messageID = messageID; }
  void setFromID(const std::string& fromID) { message_->fromID = fromID; }
  void setToID(const std::string& toID) { message_->toID = toID; }
  void setText(const std::string& text) { message_->text = text; }
  void setClientMessageID(const std::string& clientMessageID) {
    message_->clientMessageID = clientMessageID;
  }
  // Nil keeps the session id.
  void setIMID(const std::optional<std::string>& IMID);
  void setAttachmentJSON(const std::string& attachmentJSON) {
    message_->attachmentJSON = attachmentJSON;
  }
  void setEntityJSON(const std::string& entityJSON) { message_->entityJSON = entityJSON; }
  void setUid(const std::string& uid) { message_->uid = uid; }
  void setClientID(const std::string& clientID) { message_->clientID = clientID; }
  void setPreview(const std::string& preview) { message_->preview = preview; }
  void setChannelID(const std::string& channelID) { message_->channelID = channelID; }
  // Only 1 turns markdown on.
  void setEnableMarkdown(uint64_t enableMarkdown) {
    message_->enableMarkdown = enableMarkdown == 1;
  }
  void setFromType(BXCMessageFromType fromType) { message_->fromType = fromType; }
  void setToType(BXCChannelType toType) { message_->toType = toType; }
  void setClientType(uint64_t clientType);
  void setContentType(BXCMessageContentType contentType) { message_->contentType = contentType; }
  void setState(BXCMessageState state) { message_->state = state; }
  // Cut to whole seconds.
  void setCreatedAt(double createdAt);
  void setRead(bool read) { message_->read = read; }
  void setStar(bool star) { message_->star = star; }

  // The file the message refers to; null when its JSON does not read.
  std::shared_ptr<BXCEntity> entity() const;
  // The action the text announces; a new one on every call.
  std::shared_ptr<BXCAction> action() const;
  // attachmentFromJSON: null when the card does not read.
  std::shared_ptr<BXCAttachment> attachmentFromJSON() const;

  // isToIM: a direct message. `sentByThisDevice`, when given, is always written.
  bool isToIM(bool* sentByThisDevice) const;
  bool isToChannel() const { return message_->IsToChannel(); }
  // The row the message is shown as; the one place that reads the content
  // type, sender kind and file together.
  BXCMessageRowKind rowKind() const { return brixo::RowKindOf(*message_); }
  bool isFeedMessage() const { return message_->IsFeedMessage(); }
  bool isMentionedMe() const { return message_->IsMentionedMe(); }
  bool isFromMe() const { return message_->IsFromMe(); }

  // What the chat front hands the core (as a copy).
  const brixo::Message& coreMessage() const { return *message_; }

 private:
  explicit BXCMessage(std::unique_ptr<brixo::Message> message);

  // A negative core number reads as the platform's unsigned integer would.
  static uint64_t Unsigned(int32_t value) { return static_cast<uint64_t>(int64_t{value}); }

  std::unique_ptr<brixo::Message> message_;
};

#endif  // BRIXO_COCOA_CHAT_BXC_MESSAGE_H_
