/*
 * Notes the client's error and remaining tickets at each state change, under a mutex, and hands
 * out copies.
 */
#include "support/connection_state_recorder.h"

namespace brixo::test {

void ConnectionStateRecorder::HandleConnectionStateChanged(XmppClient::ConnectionState state) {
  std::lock_guard lock(mutex_);
  changes_.push_back({state, client_->error(), client_->ticketsLeft.load()});
}

std::vector<ConnectionStateRecorder::Change> ConnectionStateRecorder::changes() const {
  std::lock_guard lock(mutex_);
  return changes_;
}

std::vector<XmppClient::ConnectionState> ConnectionStateRecorder::states() const {
  std::vector<XmppClient::ConnectionState> states;
  // changes() takes the lock itself; holding it here as well would lock a non-recursive mutex
  // twice.
  for (const Change& change : changes()) states.push_back(change.state);
  return states;
}

}  // namespace brixo::test
