#ifndef BRIXO_CORE_NETWORK_TRUST_STORE_H_
#define BRIXO_CORE_NETWORK_TRUST_STORE_H_

#include <openssl/ssl.h>

#include <string>

namespace brixo {

// What every TLS connection of the process, HTTP and XMPP alike, verifies its
// peer against: the system's authorities, looked up one by one in their
// hashed folder as a chain needs them, and the settings' extra CA file. At
// every connection the file and the folder's entries are looked at, and the
// store is built again only when one of them is no longer what it was (its
// device, inode, size, modification or change time): an authority taken out
// of either is refused from the next connection on, and no connection parses
// an unchanged file again. Runs on the transfer and engine threads, never on
// the main queue.
class TrustStore {
 public:
  // Makes `context` verify against the shared store for `ca_file` (empty:
  // the system's authorities alone). False, at once, when the file is not a
  // regular file under CaFile's bound, cannot be read or holds no certificate.
  static bool Install(SSL_CTX* context, const std::string& ca_file);
};

}  // namespace brixo

#endif  // BRIXO_CORE_NETWORK_TRUST_STORE_H_
