/*
 * Declares one object that stands as delegate for the chat manager, the user manager and the
 * director, so the conversation list need not inherit from the framework's delegate types. The
 * chat delegate comes in through DelegateBridge, which is also given the owner; the other two are
 * plain extra bases. Every override ends in a call on that same owner.
 */
#ifndef BRIXO_APP_SESSIONS_SESSION_VIEW_CONTROLLER_BRIDGE_H_
#define BRIXO_APP_SESSIONS_SESSION_VIEW_CONTROLLER_BRIDGE_H_

#include <cstdint>
#include <memory>

#include "app/kit/DelegateBridge.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/BXCUserManager.h"
#include "cocoa/Chat/BXCChatManager.h"

// A forward declaration is enough here, as the class is only named as a template argument and
// through a pointer; the source file includes the full type to call it.
class SessionViewController;

// The conversation list's delegate of the framework: counts, messages,
// presence and the connection, forwarded while the list lives.
class SessionViewControllerBridge
    : public DelegateBridge<BXCChatManagerDelegate, SessionViewController>,
      public BXCUserManagerDelegate,
      public BXCDirectorDelegate {
 public:
  explicit SessionViewControllerBridge(SessionViewController* owner);

  void numUnreadDidChangedInChannel(BXCChatManager& manager, uint64_t total,
                                    const std::string& channelID) override;
  // A null message ends in the bridge and does not reach the list; the same holds for channel
  // messages and for a null user.
  void didReceiveDirectMessage(BXCChatManager& manager,
                               std::shared_ptr<BXCMessage> message) override;
  void didReceiveChannelMessage(BXCChatManager& manager,
                                std::shared_ptr<BXCMessage> message) override;
  void userStatusChanged(BXCUserManager& manager, std::shared_ptr<BXCUser> user,
                         BXCStatusType status) override;
  void connectionStateDidChanged(std::shared_ptr<BXCDirector> director,
                                 BXCConnectionState state) override;
  void connectionWasReplaced(std::shared_ptr<BXCDirector> director) override;
};

#endif  // BRIXO_APP_SESSIONS_SESSION_VIEW_CONTROLLER_BRIDGE_H_
