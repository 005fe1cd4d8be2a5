/*
 * Passes chat manager callbacks on to the main view through forward(), which is given a closure
 * taking the owner. Direct and channel messages both end in didReceiveMessage, so past this point
 * only the message itself can tell the two apart.
 */
#include "app/shell/MainViewControllerBridge.h"

#include "app/shell/MainViewController.h"

MainViewControllerBridge::MainViewControllerBridge(MainViewController* owner)
    : DelegateBridge(owner) {}

void MainViewControllerBridge::numUnreadDidChanged(BXCChatManager&, uint64_t total) {
  forward([total](MainViewController& main) { main.numUnreadDidChanged(total); });
}

void MainViewControllerBridge::didReceiveDirectMessage(BXCChatManager&,
                                                       std::shared_ptr<BXCMessage> message) {
  forward([&message](MainViewController& main) { main.didReceiveMessage(message); });
}

void MainViewControllerBridge::didReceiveChannelMessage(BXCChatManager&,
                                                        std::shared_ptr<BXCMessage> message) {
  forward([&message](MainViewController& main) { main.didReceiveMessage(message); });
}
