/*
 * Passes callbacks from the chat manager and from the chat rows on to the ChatViewController given
 * at construction. Each override wraps one call in a lambda and hands it to forward(). The lambdas
 * hold their captured arguments by reference, so they are valid only until the override returns
 * and must not be stored or queued for later.
 */
#include "app/chat/ChatViewControllerBridge.h"

#include "app/chat/ChatViewController.h"
#include "cocoa/BXCEntity.h"
#include "cocoa/Chat/BXCMessage.h"

ChatViewControllerBridge::ChatViewControllerBridge(ChatViewController* owner)
    : DelegateBridge(owner) {}

void ChatViewControllerBridge::didReceiveDirectMessage(BXCChatManager& /*manager*/,
                                                       std::shared_ptr<BXCMessage> message) {
  forward([&message](ChatViewController& chat) { chat.didReceiveDirectMessage(message); });
}

void ChatViewControllerBridge::didAcknowledgeLateSend(BXCChatManager& /*manager*/,
                                                      std::shared_ptr<BXCMessage> echo) {
  forward([&echo](ChatViewController& chat) { chat.didAcknowledgeLateSend(echo); });
}

void ChatViewControllerBridge::didFailHeldSend(BXCChatManager& /*manager*/,
                                               std::shared_ptr<BXCMessage> failed) {
  forward([&failed](ChatViewController& chat) { chat.didFailHeldSend(failed); });
}

void ChatViewControllerBridge::didReceiveChannelMessage(BXCChatManager& /*manager*/,
                                                        std::shared_ptr<BXCMessage> message) {
  forward([&message](ChatViewController& chat) { chat.didReceiveChannelMessage(message); });
}

void ChatViewControllerBridge::didSelectEntityMessage(BXKChatData& /*chatData*/,
                                                      std::shared_ptr<BXCEntity> entity) {
  forward([&entity](ChatViewController& chat) { chat.didSelectEntityMessage(entity); });
}

// Goes straight to the pane's voice player, not to a method of the controller itself. An empty
// path plays nothing there.
void ChatViewControllerBridge::shouldPlayVoiceMessage(BXKChatData& /*chatData*/,
                                                      const QString& path) {
  forward([&path](ChatViewController& chat) { chat.voicePlayer().play(path); });
}

// Can arrive before anything was played; the player then makes its audio helper just to stop it.
void ChatViewControllerBridge::chatDataShouldStopPlayingVoiceMessage(BXKChatData& /*chatData*/) {
  forward([](ChatViewController& chat) { chat.voicePlayer().stop(); });
}

// Unlike the other callbacks this one passes the sender on, since the row's data is itself what
// the pane has to look at.
void ChatViewControllerBridge::chatDataDidChangeContent(BXKChatData& chatData) {
  forward([&chatData](ChatViewController& chat) { chat.rowContentDidChange(chatData); });
}
