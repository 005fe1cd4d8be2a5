#ifndef BRIXO_CORE_XMPP_MESSAGE_HANDLER_H_
#define BRIXO_CORE_XMPP_MESSAGE_HANDLER_H_

#include <string>

namespace brixo {

class Message;

// Hears of messages that arrive over XMPP; called on the receive thread, in
// this order for each message:
// 1. HandleMessage, on arrival, before the message is stored: every message
//    that is not the echo of one this device sent, feed and error messages
//    too. The cache does not hold it yet.
// 2. A feed message, never stored, goes to HandleFeedMessage and ends there;
//    an error message ends here.
// 3. The message is stored.
// 4. HandleDirectMessage or HandleChannelMessage, after the store, by the
//    conversation's kind. Whoever reads the cache on hearing of a message
//    (every screen) listens here.
class MessageHandler {
 public:
  virtual void HandleMessage(const Message& message) { static_cast<void>(message); }
  virtual void HandleDirectMessage(const Message& message) = 0;
  virtual void HandleChannelMessage(const Message& message) = 0;
  virtual void HandleFeedMessage(const Message& message) { static_cast<void>(message); }
  // A send that was never acknowledged; also called on a time-out thread.
  virtual void HandleMessageFailure(const std::string& client_message_id) {
    static_cast<void>(client_message_id);
  }
  // The server's copy of a send of this device that nobody waits for any
  // more (it failed, or an earlier process made it), after the store: its
  // row, "local_" + its client message id, became this message. It is not
  // heard of as a new message.
  virtual void HandleLateAcknowledgement(const Message& echo) { static_cast<void>(echo); }
  // A send nobody waits for (an earlier process made it; this session wrote
  // it) failed, after the cache marked its row failed: `failed` is that row.
  // Called on the main queue.
  virtual void HandleHeldSendFailure(const Message& failed) { static_cast<void>(failed); }
  virtual ~MessageHandler() = default;
};

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_MESSAGE_HANDLER_H_
