/*
 * Installs a hook that counts each arriving read and blocks it until release or the limit. The
 * count never drops, so WaitForHeld also includes reads that have already moved on.
 */
#include "support/list_read_gate.h"

#include "cocoa/BXCConversationListReader.h"

namespace brixo::test {

ListReadGate::ListReadGate(std::chrono::milliseconds limit) : limit_(limit) {
  // The hook shares ownership of the state, so a read still inside it can outlast the gate.
  BXCConversationListReader::setBeforeAnswer([state = state_, limit] {
    std::unique_lock lock(state->mutex);
    ++state->held;
    state->changed.notify_all();
    state->changed.wait_for(lock, limit, [&state] { return state->released; });
  });
}

ListReadGate::~ListReadGate() {
  BXCConversationListReader::setBeforeAnswer({});
  Release();
}

bool ListReadGate::WaitForHeld(int count) {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, limit_, [this, count] { return state_->held >= count; });
}

void ListReadGate::Release() {
  std::lock_guard lock(state_->mutex);
  state_->released = true;
  state_->changed.notify_all();
}

}  // namespace brixo::test
