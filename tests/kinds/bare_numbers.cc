// Puts a bare number where a kind is meant, one place for each value of
// BRIXO_BARE_NUMBER; built without it, every place takes its kind and the
// file compiles. kinds.cmake builds each case and expects the compiler's
// refusal of that very conversion.
#include <memory>

#include "cocoa/BXCDirector.h"
#include "cocoa/BXCEntity.h"
#include "cocoa/BXCUser.h"
#include "cocoa/Chat/BXCMessage.h"
#include "core/channel/channel.h"
#include "core/chat/message.h"
#include "core/user/user.h"

#ifndef BRIXO_BARE_NUMBER
// Zero matches none of the branches below, so a build without the macro takes each #else and has
// to compile. A value from 1 to 12 puts in one bare number and leaves the other places on their
// kinds, so a refusal can be traced to that place.
#define BRIXO_BARE_NUMBER 0
#endif

namespace {

// Setting and comparing are separate conversions, so each gets its own number. The casts to void
// drop the comparison results, which could otherwise raise a warning about an unused value.
void Presence(BXCUser& user, const brixo::User& core_user) {
#if BRIXO_BARE_NUMBER == 1
  user.setStatus(7);
#elif BRIXO_BARE_NUMBER == 2
  (void)(core_user.status() == 3);
#else
  user.setStatus(BXCStatusTypeAway);
  (void)(core_user.status() == brixo::User::kStatusAway);
#endif
}

bool ConnectionState(BXCConnectionState state) {
#if BRIXO_BARE_NUMBER == 3
  return state == 2;
#else
  return state == BXCConnectionStateDisconnected;
#endif
}

void FileKind(BXCEntity& entity) {
#if BRIXO_BARE_NUMBER == 4
  (void)(entity.type() == 5);
#elif BRIXO_BARE_NUMBER == 5
  entity.setType(6);
#else
  (void)(entity.type() == BXCEntityTypePicture);
  entity.setType(BXCEntityTypeFile);
#endif
}

void ConversationKind(const brixo::Message& message, const brixo::Channel& channel) {
#if BRIXO_BARE_NUMBER == 6
  (void)(message.toType == 2);
#elif BRIXO_BARE_NUMBER == 7
  (void)(channel.type() == 2);
#elif BRIXO_BARE_NUMBER == 8
  // The attribute keeps the unread constant from drawing a diagnostic of its own beside the
  // refused conversion.
  [[maybe_unused]] const BXCChannelType kind = 1;
#else
  (void)(message.toType == brixo::ChannelType::kIM);
  (void)(channel.type() == brixo::Channel::kPrivateGroup);
#endif
}

void ContentKind(BXCMessage& message) {
#if BRIXO_BARE_NUMBER == 9
  (void)(message.contentType() == 14);
#elif BRIXO_BARE_NUMBER == 10
  message.setContentType(1);
#else
  (void)(message.contentType() == BXCMessageContentTypeText);
  message.setContentType(BXCMessageContentTypeText);
#endif
}

void RowStatus() {
#if BRIXO_BARE_NUMBER == 11
  [[maybe_unused]] const BXCChatRowStatus status = 3;
#else
  [[maybe_unused]] const BXCChatRowStatus status = BXCChatRowStatusFailed;
#endif
}

void RowKind(const BXCMessage& message) {
#if BRIXO_BARE_NUMBER == 12
  (void)(message.rowKind() == 11);
#else
  (void)(message.rowKind() == BXCMessageRowKindVoice);
#endif
}

}  // namespace

// Calls each function above once, because a function in an unnamed namespace that nobody calls can
// draw a warning.
int main() {
  brixo::User core_user;
  brixo::Message message;
  brixo::Channel channel;
  const std::shared_ptr<BXCUser> user = BXCUser::userWithCoreUser(core_user);
  const std::shared_ptr<BXCEntity> entity = BXCEntity::create();
  const std::shared_ptr<BXCMessage> row = BXCMessage::create();
  Presence(*user, core_user);
  FileKind(*entity);
  ConversationKind(message, channel);
  ContentKind(*row);
  RowStatus();
  RowKind(*row);
  // The state passed here is not the one compared with, so the default build returns 0 when it is
  // run.
  return ConnectionState(BXCConnectionStateConnected) ? 1 : 0;
}
