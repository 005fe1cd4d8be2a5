#ifndef BRIXO_CORE_XMPP_MESSAGE_HANDLER_H_
#define BRIXO_CORE_XMPP_MESSAGE_HANDLER_H_

#include <string>

namespace brixo {

class Message;

// Hears of messages that arrive over XMPP; called on the receive thread.
// The order matters to anything that reads the cache: HandleMessage runs
// before the message is stored, HandleDirectMessage and HandleChannelMessage
// after (and never for an error or feed message, which is not stored).
class MessageHandler {
 public:
  // Every message that is not the echo of one this device sent; the cache
  // does not hold it yet.
  virtual void HandleMessage(const Message& message) = 0;
  // The message is in the cache already.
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
