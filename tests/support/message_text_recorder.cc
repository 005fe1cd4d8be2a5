/*
 * Stores each message's text under a mutex and hands out copies, so a listener thread and the test
 * can overlap.
 */
#include "support/message_text_recorder.h"

#include "core/chat/message.h"

namespace brixo::test {

void MessageTextRecorder::HandleMessage(const Message& message) {
  std::lock_guard lock(mutex_);
  texts_.push_back(message.text);
}

std::vector<std::string> MessageTextRecorder::texts() const {
  std::lock_guard lock(mutex_);
  return texts_;
}

}  // namespace brixo::test
