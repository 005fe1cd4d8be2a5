#ifndef BRIXO_APP_CHAT_CHAT_VIEW_CONTROLLER_DELEGATE_H_
#define BRIXO_APP_CHAT_CHAT_VIEW_CONTROLLER_DELEGATE_H_

#include <QString>

#include "cocoa/BXCTypes.h"

class ChatViewController;

// What the conversation screen reports to the conversation list.
class ChatViewControllerDelegate {
 public:
  virtual ~ChatViewControllerDelegate() = default;

  // chatViewController:didLeaveChannel:
  // The user confirmed leaving; the delegate leaves the channel.
  virtual void didLeaveChannel(ChatViewController& /*chatView*/, const QString& /*channelID*/) {}
  // chatViewControllrt:didStar:channelType:channelID:
  // The star or unstar of the open conversation succeeded.
  virtual void didStar(ChatViewController& /*chatView*/, bool /*starred*/,
                       BXCChannelType /*channelType*/, const QString& /*channelID*/) {}
};

#endif  // BRIXO_APP_CHAT_CHAT_VIEW_CONTROLLER_DELEGATE_H_
