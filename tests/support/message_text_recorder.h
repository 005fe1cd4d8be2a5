#ifndef BRIXO_TESTS_SUPPORT_MESSAGE_TEXT_RECORDER_H_
#define BRIXO_TESTS_SUPPORT_MESSAGE_TEXT_RECORDER_H_

#include <mutex>
#include <string>
#include <vector>

#include "core/xmpp/message_handler.h"

namespace brixo::test {

// The texts of the messages a client's message listeners hear, in order.
class MessageTextRecorder : public MessageHandler {
 public:
  void HandleMessage(const Message& message) override;
  void HandleDirectMessage(const Message&) override {}
  void HandleChannelMessage(const Message&) override {}

  std::vector<std::string> texts() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> texts_;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_SUPPORT_MESSAGE_TEXT_RECORDER_H_
