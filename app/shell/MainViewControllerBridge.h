#ifndef BRIXO_APP_SHELL_MAIN_VIEW_CONTROLLER_BRIDGE_H_
#define BRIXO_APP_SHELL_MAIN_VIEW_CONTROLLER_BRIDGE_H_

#include <cstdint>
#include <memory>

#include "app/kit/DelegateBridge.h"
#include "cocoa/Chat/BXCChatManager.h"

class MainViewController;

// The main view's delegate of the chat front: the total unread count and
// every received message, forwarded while the main view lives.
class MainViewControllerBridge : public DelegateBridge<BXCChatManagerDelegate, MainViewController> {
 public:
  explicit MainViewControllerBridge(MainViewController* owner);

  void numUnreadDidChanged(BXCChatManager& manager, uint64_t total) override;
  void didReceiveDirectMessage(BXCChatManager& manager,
                               std::shared_ptr<BXCMessage> message) override;
  void didReceiveChannelMessage(BXCChatManager& manager,
                                std::shared_ptr<BXCMessage> message) override;
};

#endif  // BRIXO_APP_SHELL_MAIN_VIEW_CONTROLLER_BRIDGE_H_
