#ifndef BRIXO_CORE_XMPP_STREAM_STATE_H_
#define BRIXO_CORE_XMPP_STREAM_STATE_H_

#include <gloox/tag.h>

namespace brixo {

// Where the XMPP stream of one connection stands, and so which of its
// top-level elements may be read. Before the resource is bound only what
// brings the stream there is read: its features and errors, STARTTLS's
// answer before TLS, SASL's inside TLS, the bind's answer once signed in. A
// message, presence or iq before that is dropped, never dispatched: before
// TLS anyone on the path could have written it. Engine thread only.
class StreamState {
 public:
  enum class Phase { kBeforeTls, kTlsBeforeSignIn, kSignedIn, kBound };

  // A new connection.
  void Reset() { phase_ = Phase::kBeforeTls; }
  // The server's certificate was accepted.
  void TlsVerified();
  // SASL succeeded inside TLS.
  void SignedIn();
  // The server bound the resource.
  void Bound();

  Phase phase() const { return phase_; }
  // Whether the engine may read `tag` now.
  bool Reads(const gloox::Tag& tag) const;
  // Whether the client may hear of `tag`: a message, presence or iq of a
  // bound stream.
  bool Routes(const gloox::Tag& tag) const;

 private:
  Phase phase_ = Phase::kBeforeTls;
};

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_STREAM_STATE_H_
