#ifndef BRIXO_TESTS_SUPPORT_CONNECTION_STATE_RECORDER_H_
#define BRIXO_TESTS_SUPPORT_CONNECTION_STATE_RECORDER_H_

#include <cstdint>
#include <mutex>
#include <vector>

#include "core/xmpp/connection_state_handler.h"
#include "core/xmpp/xmpp_client.h"

namespace brixo::test {

// What a client's connection listeners heard, with its last error and the
// reconnect tickets it had left at that moment.
class ConnectionStateRecorder : public ConnectionStateHandler {
 public:
  struct Change {
    XmppClient::ConnectionState state;
    XmppClient::ConnectionError error;
    uint32_t tickets;
  };

  explicit ConnectionStateRecorder(const XmppClient* client) : client_(client) {}

  void HandleConnectionStateChanged(XmppClient::ConnectionState state) override;

  std::vector<Change> changes() const;
  std::vector<XmppClient::ConnectionState> states() const;

 private:
  const XmppClient* client_;
  mutable std::mutex mutex_;
  std::vector<Change> changes_;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_SUPPORT_CONNECTION_STATE_RECORDER_H_
