#ifndef BRIXO_CORE_XMPP_STREAM_STATE_H_
#define BRIXO_CORE_XMPP_STREAM_STATE_H_

#include <gloox/tag.h>

namespace brixo {

// Where the XMPP stream of one connection stands, and so what becomes of
// each of its top-level elements: one table of element by phase decides.
// Before TLS only the stream's header and features and STARTTLS's answer
// are read: anyone on the path could have written the rest, so a stream
// error in clear ends the connection as a network fault and is obeyed in
// nothing. Inside TLS, SASL's answers before sign-in, the bind's answer
// once signed in; a message, presence or iq before the bind is dropped,
// never dispatched. A stream error on the verified stream is read as what
// it says, and a "conflict" means another sign-in took the session only
// once the session is bound. Engine thread only.
class StreamState {
 public:
  enum class Phase { kBeforeTls, kTlsBeforeSignIn, kSignedIn, kBound };
  enum class Verdict {
    // Neither the engine nor the client hears of it.
    kDrop,
    // The engine reads it.
    kRead,
    // The engine reads it and the client hears of it.
    kRoute,
    // Not read: the connection ends as if the network had failed.
    kEndConnection,
    // The engine reads it, and the session went to another sign-in.
    kReplaced,
  };

  // A new connection.
  void Reset() { phase_ = Phase::kBeforeTls; }
  // The server's certificate was accepted.
  void TlsVerified();
  // SASL succeeded inside TLS.
  void SignedIn();
  // The server bound the resource.
  void Bound();

  Phase phase() const { return phase_; }
  // What becomes of `tag` now.
  Verdict Judge(const gloox::Tag& tag) const;

 private:
  Phase phase_ = Phase::kBeforeTls;
};

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_STREAM_STATE_H_
