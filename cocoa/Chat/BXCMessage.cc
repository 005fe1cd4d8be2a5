#include "cocoa/Chat/BXCMessage.h"

#include <utility>

#include "cocoa/BXCAction.h"
#include "cocoa/BXCAttachment.h"
#include "cocoa/BXCChannel.h"
#include "cocoa/BXCEntity.h"
#include "cocoa/BXCIM.h"
#include "cocoa/BXCTypes.h"
#include "core/chat/attachment.h"
#include "core/entity/entity.h"
#include "core/utils/saturated.h"

BXCMessage::BXCMessage(std::unique_ptr<brixo::Message> message) : message_(std::move(message)) {}

std::optional<BXCChatRowStatus> BXCChatRowStatusForMessageState(BXCMessageState state) {
  switch (state) {
    case BXCMessageStateFailed:
      return BXCChatRowStatusFailed;
    case BXCMessageStateSending:
      return BXCChatRowStatusSending;
    default:
      return std::nullopt;
  }
}

std::shared_ptr<BXCMessage> BXCMessage::create() {
  return std::shared_ptr<BXCMessage>(new BXCMessage(std::make_unique<brixo::Message>()));
}

std::shared_ptr<BXCMessage> BXCMessage::createTextMessageWithToChannel(const std::string& channelID,
                                                                       const std::string& text,
                                                                       bool /*enableMarkdown*/) {
  return std::shared_ptr<BXCMessage>(
      new BXCMessage(brixo::Message::TextMessageForChannel(channelID, text)));
}

std::shared_ptr<BXCMessage> BXCMessage::createTextMessageWithToIM(const std::string& IMID,
                                                                  const std::string& peerUID,
                                                                  const std::string& text,
                                                                  bool /*enableMarkdown*/) {
  return std::shared_ptr<BXCMessage>(
      new BXCMessage(brixo::Message::TextMessageForIM(IMID, peerUID, text)));
}

std::shared_ptr<BXCMessage> BXCMessage::createTextMessageWithToChannel(
    const std::shared_ptr<BXCChannel>& channel, const std::string& text, bool enableMarkdown) {
  return createTextMessageWithToChannel(channel ? channel->channelID() : std::string(), text,
                                        enableMarkdown);
}

std::shared_ptr<BXCMessage> BXCMessage::createTextMessageWithToIM(const std::shared_ptr<BXCIM>& IM,
                                                                  const std::string& text,
                                                                  bool enableMarkdown) {
  if (!IM) return createTextMessageWithToIM(std::string(), std::string(), text, enableMarkdown);
  return createTextMessageWithToIM(IM->IMID(), IM->toUID(), text, enableMarkdown);
}

std::shared_ptr<BXCMessage> BXCMessage::createVoiceMessageWithFileName(const std::string& fileName,
                                                                       double duration) {
  std::shared_ptr<BXCMessage> message = create();
  message->message_->InitWithVoiceOrDie(fileName, BXCTruncatedInt64(duration));
  return message;
}

std::shared_ptr<BXCMessage> BXCMessage::textMessageWithToChannel(const std::string& channelID,
                                                                 const std::string& text,
                                                                 bool enableMarkdown) {
  return createTextMessageWithToChannel(channelID, text, enableMarkdown);
}

std::shared_ptr<BXCMessage> BXCMessage::textMessageWithToIM(const std::string& IMID,
                                                            const std::string& peerUID,
                                                            const std::string& text,
                                                            bool enableMarkdown) {
  return createTextMessageWithToIM(IMID, peerUID, text, enableMarkdown);
}

std::shared_ptr<BXCMessage> BXCMessage::textMessageWithToChannel(
    const std::shared_ptr<BXCChannel>& channel, const std::string& text, bool enableMarkdown) {
  return createTextMessageWithToChannel(channel, text, enableMarkdown);
}

std::shared_ptr<BXCMessage> BXCMessage::textMessageWithToIM(const std::shared_ptr<BXCIM>& IM,
                                                            const std::string& text,
                                                            bool enableMarkdown) {
  return createTextMessageWithToIM(IM, text, enableMarkdown);
}

std::shared_ptr<BXCMessage> BXCMessage::voiceMessageWithFileName(const std::string& fileName,
                                                                 double duration) {
  return createVoiceMessageWithFileName(fileName, duration);
}

std::shared_ptr<BXCMessage> BXCMessage::messageWithCoreMessage(const brixo::Message& message) {
  std::shared_ptr<BXCMessage> wrapper(new BXCMessage(message.Clone()));
  wrapper->setChannelID(message.ChannelID());
  return wrapper;
}

void BXCMessage::setupMessageWithClientMessageID(
    const std::string& clientMessageID, const std::string& fromID, const std::string& toID,
    BXCMessageFromType fromType, BXCChannelType toType, BXCMessageContentType contentType,
    uint64_t clientType, const std::string& text, const std::optional<std::string>& IMID,
    uint64_t enableMarkdown, double createdAt, const std::string& uid) {
  setClientMessageID(clientMessageID);
  setFromID(fromID);
  setToID(toID);
  setFromType(fromType);
  setToType(toType);
  setContentType(contentType);
  setClientType(clientType);
  setText(text);
  setIMID(IMID);
  setEnableMarkdown(enableMarkdown);
  setCreatedAt(createdAt);
  setUid(uid);
}

void BXCMessage::setIMID(const std::optional<std::string>& IMID) {
  if (IMID) message_->IMID = *IMID;
}

void BXCMessage::setClientType(uint64_t clientType) {
  message_->clientType = BXCLowInt32(clientType);
}

void BXCMessage::setCreatedAt(double createdAt) {
  message_->createdAt = brixo::SaturatedInt64(createdAt);
}

std::shared_ptr<BXCEntity> BXCMessage::entity() const {
  brixo::Entity entity;
  if (!entity.InitWithJsonOrDie(message_->entityJSON)) return nullptr;
  return BXCEntity::entityWithCoreEntity(entity);
}

std::shared_ptr<BXCAction> BXCMessage::action() const {
  return BXCAction::createWithJSON(message_->text);
}

std::shared_ptr<BXCAttachment> BXCMessage::attachmentFromJSON() const {
  return BXCAttachment::attachmentWithCoreAttachment(message_->GetAttachment());
}

bool BXCMessage::isToIM(bool* sentByThisDevice) const {
  bool sent = false;
  const bool toIM = message_->IsToIM(&sent);
  if (sentByThisDevice != nullptr) *sentByThisDevice = toIM && sent;
  return toIM;
}
