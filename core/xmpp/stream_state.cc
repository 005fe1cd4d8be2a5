#include "core/xmpp/stream_state.h"

#include <string>

namespace brixo {
namespace {

constexpr char kTlsNamespace[] = "urn:ietf:params:xml:ns:xmpp-tls";
constexpr char kSaslNamespace[] = "urn:ietf:params:xml:ns:xmpp-sasl";

bool IsRoutedStanza(const std::string& name) {
  return name == "message" || name == "presence" || name == "iq";
}

// The stream's own elements (its header, features and errors), read in every phase.
bool IsStreamElement(const std::string& name) {
  return name == "stream" || name == "features" || name == "error";
}

}  // namespace

void StreamState::TlsVerified() {
  if (phase_ == Phase::kBeforeTls) phase_ = Phase::kTlsBeforeSignIn;
}

void StreamState::SignedIn() {
  if (phase_ == Phase::kTlsBeforeSignIn) phase_ = Phase::kSignedIn;
}

void StreamState::Bound() {
  if (phase_ == Phase::kSignedIn) phase_ = Phase::kBound;
}

bool StreamState::Reads(const gloox::Tag& tag) const {
  const std::string& name = tag.name();
  if (IsStreamElement(name)) return true;
  switch (phase_) {
    case Phase::kBeforeTls:
      return tag.xmlns() == kTlsNamespace;
    case Phase::kTlsBeforeSignIn:
      return tag.xmlns() == kSaslNamespace;
    case Phase::kSignedIn: {
      // Only the answer to the bind gloox asked for.
      const std::string type = tag.findAttribute("type");
      return name == "iq" && (type == "result" || type == "error");
    }
    case Phase::kBound:
      return true;
  }
  return false;
}

bool StreamState::Routes(const gloox::Tag& tag) const {
  return phase_ == Phase::kBound && IsRoutedStanza(tag.name());
}

}  // namespace brixo
