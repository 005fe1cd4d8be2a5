#include "cocoa/Chat/BXCChatManagerListenerHelper.h"

#include <utility>

#include "cocoa/BXCCallManager.h"
#include "cocoa/Chat/BXCChatManager.h"
#include "cocoa/Chat/BXCMessage.h"
#include "cocoa/Utils/BXCUtils.h"
#include "core/chat/chat_manager.h"
#include "core/chat/message.h"
#include "core/director/director.h"
#include "core/utils/main_queue.h"

namespace {

// The chat manager of `session` while that session is the installed one.
std::shared_ptr<brixo::ChatManager> ChatOf(const std::weak_ptr<brixo::Director>& session) {
  return BXCCurrentCoreManager(session, &brixo::Director::chat_manager);
}

}  // namespace

namespace brixoios {

BXCChatManagerListenerHelper::BXCChatManagerListenerHelper(
    std::weak_ptr<BXCChatManager> front, std::weak_ptr<brixo::Director> core,
    std::shared_ptr<DelegateSet> actionMessageDelegates)
    : front_(std::move(front)),
      core_(std::move(core)),
      actionMessageDelegates_(std::move(actionMessageDelegates)) {}

void BXCChatManagerListenerHelper::HandleFeedMessage(const brixo::Message& coreMessage) {
  if (front_.expired()) return;
  // A front whose session was replaced hears nothing more.
  if (!ChatOf(core_)) return;
  PostFeedMessage(BXCMessage::messageWithCoreMessage(coreMessage));
  // Call events reach the call delegates here, on the receive thread, with
  // a copy of their own: the chat delegates may change theirs meanwhile.
  if (const auto calls = BXCCallManager::defaultManager()) {
    calls->handleFeedMessage(*BXCMessage::messageWithCoreMessage(coreMessage));
  }
}

void BXCChatManagerListenerHelper::Deliver(const brixo::Message& coreMessage) const {
  if (front_.expired() || !ChatOf(core_)) return;
  std::shared_ptr<BXCMessage> message = BXCMessage::messageWithCoreMessage(coreMessage);
  message->setRead(false);
  // A voice message waits for its file there, and the copies of an id keep
  // their order (BXCArrivalOrder).
  BXCChatManager::PostRoute(front_, std::move(message));
}

void BXCChatManagerListenerHelper::HandleLateAcknowledgement(const brixo::Message& echo) {
  if (front_.expired() || !ChatOf(core_)) return;
  BXCChatManager::PostLateAcknowledgement(front_, BXCMessage::messageWithCoreMessage(echo));
}

void BXCChatManagerListenerHelper::HandleHeldSendFailure(const brixo::Message& failed) {
  if (front_.expired() || !ChatOf(core_)) return;
  BXCChatManager::PostHeldSendFailure(front_, BXCMessage::messageWithCoreMessage(failed));
}

void BXCChatManagerListenerHelper::PostFeedMessage(
    const std::shared_ptr<BXCMessage>& message) const {
  BXC_LOG("feed message");
  for (std::shared_ptr<BXCChatManagerDelegate> delegate : actionMessageDelegates_->snapshot()) {
    brixo::MainQueue::Post([front = front_, delegate = std::move(delegate), message] {
      if (const auto manager = front.lock()) delegate->didReceiveActionMessage(*manager, message);
    });
  }
}

}  // namespace brixoios
