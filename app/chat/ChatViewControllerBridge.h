/*
 * Declares one object that serves two delegate interfaces: the chat manager's, through the
 * DelegateBridge base, and the chat rows', through BXKChatDataDelegate. Both kinds of callback end
 * in the same ChatViewController, which the bridge reaches through its base and not through a
 * field of its own.
 */
#ifndef BRIXO_APP_CHAT_CHAT_VIEW_CONTROLLER_BRIDGE_H_
#define BRIXO_APP_CHAT_CHAT_VIEW_CONTROLLER_BRIDGE_H_

#include <QString>
#include <memory>

#include "app/chat/BXKChatDataDelegate.h"
#include "app/kit/DelegateBridge.h"
#include "cocoa/Chat/BXCChatManager.h"

// Declared only, as this header needs no more than the name; the .cc includes the full class
// because its lambdas call into it.
class ChatViewController;

// The conversation pane's delegate of the framework and of its rows:
// arriving messages, clicks in rows and late row content, forwarded while
// the pane lives.
class ChatViewControllerBridge : public DelegateBridge<BXCChatManagerDelegate, ChatViewController>,
                                 public BXKChatDataDelegate {
 public:
  explicit ChatViewControllerBridge(ChatViewController* owner);

  void didReceiveDirectMessage(BXCChatManager& manager,
                               std::shared_ptr<BXCMessage> message) override;
  void didReceiveChannelMessage(BXCChatManager& manager,
                                std::shared_ptr<BXCMessage> message) override;
  void didAcknowledgeLateSend(BXCChatManager& manager, std::shared_ptr<BXCMessage> echo) override;
  void didFailHeldSend(BXCChatManager& manager, std::shared_ptr<BXCMessage> failed) override;
  void didSelectEntityMessage(BXKChatData& chatData, std::shared_ptr<BXCEntity> entity) override;
  void shouldPlayVoiceMessage(BXKChatData& chatData, const QString& path) override;
  void chatDataShouldStopPlayingVoiceMessage(BXKChatData& chatData) override;
  void chatDataDidChangeContent(BXKChatData& chatData) override;
};

#endif  // BRIXO_APP_CHAT_CHAT_VIEW_CONTROLLER_BRIDGE_H_
