#ifndef BRIXO_CORE_XMPP_CONNECTION_STATE_HANDLER_H_
#define BRIXO_CORE_XMPP_CONNECTION_STATE_HANDLER_H_

#include "core/xmpp/xmpp_client.h"

namespace brixo {

// Told of connection changes on the receive thread or a time-out thread.
class ConnectionStateHandler {
 public:
  virtual void HandleConnectionStateChanged(XmppClient::ConnectionState state) = 0;
  virtual ~ConnectionStateHandler() = default;
};

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_CONNECTION_STATE_HANDLER_H_
