/*
 * Passes callbacks from the chat manager, the user manager and the director on to the conversation
 * list. Each override drops the sender, converts or dereferences what the list needs, and gives
 * forward a lambda that calls the list's method of the same name. The lambdas that use callback
 * arguments capture them by reference, so they are only good while the callback is still running.
 */
#include "app/sessions/SessionViewControllerBridge.h"

#include <QString>

#include "app/sessions/SessionViewController.h"
#include "cocoa/Chat/BXCMessage.h"

SessionViewControllerBridge::SessionViewControllerBridge(SessionViewController* owner)
    : DelegateBridge(owner) {}

// The list gets only the channel ID, as a QString; the uint64_t count is dropped, so the list has
// to find any number it shows by itself.
void SessionViewControllerBridge::numUnreadDidChangedInChannel(BXCChatManager&, uint64_t,
                                                               const std::string& channelID) {
  forward([&](SessionViewController& list) {
    list.numUnreadDidChangedInChannel(QString::fromStdString(channelID));
  });
}

void SessionViewControllerBridge::didReceiveDirectMessage(BXCChatManager&,
                                                          std::shared_ptr<BXCMessage> message) {
  // The list takes the message by reference, so a null pointer has to stop here, before the lambda
  // dereferences it.
  if (!message) return;
  forward([&](SessionViewController& list) { list.didReceiveDirectMessage(*message); });
}

void SessionViewControllerBridge::didReceiveChannelMessage(BXCChatManager&,
                                                           std::shared_ptr<BXCMessage> message) {
  if (!message) return;
  forward([&](SessionViewController& list) { list.didReceiveChannelMessage(*message); });
}

void SessionViewControllerBridge::userStatusChanged(BXCUserManager&, std::shared_ptr<BXCUser> user,
                                                    BXCStatusType status) {
  // A status without a user is dropped whole, since the list's method needs a user to go with it.
  if (!user) return;
  forward([&](SessionViewController& list) { list.userStatusChanged(*user, status); });
}

void SessionViewControllerBridge::connectionStateDidChanged(std::shared_ptr<BXCDirector>,
                                                            BXCConnectionState state) {
  forward([&](SessionViewController& list) { list.connectionStateDidChanged(state); });
}

void SessionViewControllerBridge::connectionWasReplaced(std::shared_ptr<BXCDirector>) {
  forward([](SessionViewController& list) { list.connectionWasReplaced(); });
}
