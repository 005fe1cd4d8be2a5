#ifndef BRIXO_APP_CHAT_CHAT_VIEW_CONTROLLER_DELEGATE_H_
#define BRIXO_APP_CHAT_CHAT_VIEW_CONTROLLER_DELEGATE_H_

#include <QString>

class ChatViewController;

// What the conversation list hears from the conversation pane.
class ChatViewControllerDelegate {
 public:
  virtual ~ChatViewControllerDelegate() = default;

  // chatViewController:didLeaveChannel:
  virtual void didLeaveChannel(ChatViewController& /*chatView*/, const QString& /*channelID*/) {}
  // chatViewControllrt:didStar:channelType:channelID:
  virtual void didStar(ChatViewController& /*chatView*/, bool /*starred*/, int /*channelType*/,
                       const QString& /*channelID*/) {}
};

#endif  // BRIXO_APP_CHAT_CHAT_VIEW_CONTROLLER_DELEGATE_H_
