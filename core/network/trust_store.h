#ifndef BRIXO_CORE_NETWORK_TRUST_STORE_H_
#define BRIXO_CORE_NETWORK_TRUST_STORE_H_

#include <openssl/ssl.h>

#include <string>

namespace brixo {

// What every TLS connection of the process, HTTP and XMPP alike, verifies its
// peer against: the system's authorities, looked up one by one in their
// hashed folder as a chain needs them, and the settings' extra CA file. The
// file is read at every connection and the store built again only when what
// it holds changed, whatever its name or times say: an authority taken out
// of it is refused from the next connection on, and no connection parses an
// unchanged file again.
class TrustStore {
 public:
  // Makes `context` verify against the shared store for `ca_file` (empty:
  // the system's authorities alone). False when the file cannot be read or
  // holds no certificate.
  static bool Install(SSL_CTX* context, const std::string& ca_file);
};

}  // namespace brixo

#endif  // BRIXO_CORE_NETWORK_TRUST_STORE_H_
