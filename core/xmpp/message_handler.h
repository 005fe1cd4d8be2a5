#ifndef BRIXO_CORE_XMPP_MESSAGE_HANDLER_H_
#define BRIXO_CORE_XMPP_MESSAGE_HANDLER_H_

#include <string>

namespace brixo {

class Message;

// Hears of messages that arrive over XMPP; called on the receive thread.
class MessageHandler {
 public:
  // Every message that is not the echo of one this device sent.
  virtual void HandleMessage(const Message& message) = 0;
  virtual void HandleDirectMessage(const Message& message) = 0;
  virtual void HandleChannelMessage(const Message& message) = 0;
  // A send that was never acknowledged; also called on a time-out thread.
  virtual void HandleMessageFailure(const std::string& client_message_id) {
    static_cast<void>(client_message_id);
  }
  virtual ~MessageHandler() = default;
};

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_MESSAGE_HANDLER_H_
