#ifndef BRIXO_APP_SESSIONS_SESSION_VIEW_CONTROLLER_DELEGATE_H_
#define BRIXO_APP_SESSIONS_SESSION_VIEW_CONTROLLER_DELEGATE_H_

#include <QString>

#include "cocoa/BXCTypes.h"

class SessionViewController;

// What the conversation list tells the main view.
class SessionViewControllerDelegate {
 public:
  virtual ~SessionViewControllerDelegate() = default;

  // sessionViewController:didSelectChannelWithType:channelID:
  // Every selection change, (0, "") for a row that is no conversation.
  virtual void didSelectChannelWithType(SessionViewController& /*controller*/,
                                        BXCChannelType /*channelType*/,
                                        const QString& /*channelID*/) {}
};

#endif  // BRIXO_APP_SESSIONS_SESSION_VIEW_CONTROLLER_DELEGATE_H_
