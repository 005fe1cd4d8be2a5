#ifndef BRIXO_CORE_NETWORK_TRUST_STORE_H_
#define BRIXO_CORE_NETWORK_TRUST_STORE_H_

#include <openssl/ssl.h>

#include <string>

namespace brixo {

// What every TLS connection of the process, HTTP and XMPP alike, verifies its
// peer against: the system's authorities, looked up one by one in their
// hashed folder as a chain needs them, and the settings' extra CA file. The
// store is built once for each file named and shared, so no connection
// parses a bundle again; a file changed in place is read again only when
// another file has been named in between.
class TrustStore {
 public:
  // Makes `context` verify against the shared store for `ca_file` (empty:
  // the system's authorities alone). False when the file cannot be read.
  static bool Install(SSL_CTX* context, const std::string& ca_file);
};

}  // namespace brixo

#endif  // BRIXO_CORE_NETWORK_TRUST_STORE_H_
