#ifndef BRIXO_CORE_XMPP_CONNECTION_STATE_H_
#define BRIXO_CORE_XMPP_CONNECTION_STATE_H_

#include <cstdint>

namespace brixo {

// The XMPP client's state, as the object API and the app see it.
enum class ConnectionState : int32_t { kConnected = 0, kConnecting = 1, kDisconnected = 2 };

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_CONNECTION_STATE_H_
