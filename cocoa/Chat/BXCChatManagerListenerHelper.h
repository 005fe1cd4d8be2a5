#ifndef BRIXO_COCOA_CHAT_BXC_CHAT_MANAGER_LISTENER_HELPER_H_
#define BRIXO_COCOA_CHAT_BXC_CHAT_MANAGER_LISTENER_HELPER_H_

#include <memory>
#include <string>

#include "cocoa/BXCTypes.h"
#include "core/xmpp/message_handler.h"

namespace brixo {
class Director;
}

class BXCChatManager;
class BXCChatManagerDelegate;
class BXCMessage;

namespace brixoios {

// Hears incoming messages on the XMPP receive thread and hands them to its
// chat front on the main queue: a direct or channel message once the core
// has stored it, so that a screen that reads the cache on hearing of it
// finds it; a feed message, which is never stored, on arrival, and also to
// the call front of the installed session, on the receive thread. It never holds the
// chat front there: a front released on the receive thread would unregister
// the helper from inside the client's walk. What it needs on that thread it
// shares with the front.
class BXCChatManagerListenerHelper : public brixo::MessageHandler {
 public:
  using DelegateSet = BXCDelegateSet<BXCChatManagerDelegate>;

  BXCChatManagerListenerHelper(std::weak_ptr<BXCChatManager> front,
                               std::weak_ptr<brixo::Director> core,
                               std::shared_ptr<DelegateSet> actionMessageDelegates);

  void HandleFeedMessage(const brixo::Message& message) override;
  void HandleDirectMessage(const brixo::Message& message) override { Deliver(message); }
  void HandleChannelMessage(const brixo::Message& message) override { Deliver(message); }
  void HandleLateAcknowledgement(const brixo::Message& echo) override;
  void HandleHeldSendFailure(const brixo::Message& failed) override;

 private:
  // A stored message to the front.
  void Deliver(const brixo::Message& coreMessage) const;
  // One task per action delegate.
  void PostFeedMessage(const std::shared_ptr<BXCMessage>& message) const;

  const std::weak_ptr<BXCChatManager> front_;
  const std::weak_ptr<brixo::Director> core_;
  const std::shared_ptr<DelegateSet> actionMessageDelegates_;
};

}  // namespace brixoios

#endif  // BRIXO_COCOA_CHAT_BXC_CHAT_MANAGER_LISTENER_HELPER_H_
