#include "core/xmpp/stream_state.h"

#include <string>

namespace brixo {
namespace {

constexpr char kTlsNamespace[] = "urn:ietf:params:xml:ns:xmpp-tls";
constexpr char kSaslNamespace[] = "urn:ietf:params:xml:ns:xmpp-sasl";
constexpr char kStreamsNamespace[] = "urn:ietf:params:xml:ns:xmpp-streams";

// The kinds of top-level element the table tells apart.
enum Element {
  kHeader,
  kFeatures,
  kStreamError,
  kConflict,
  kTlsAnswer,
  kSaslAnswer,
  // An iq's result or error: the bind's answer, or a ping's.
  kIqAnswer,
  // A message, presence, or iq get or set.
  kStanza,
  kOther,
  kElementCount,
};

using Verdict = StreamState::Verdict;
constexpr Verdict kDrop = Verdict::kDrop;
constexpr Verdict kRead = Verdict::kRead;
constexpr Verdict kRoute = Verdict::kRoute;
constexpr Verdict kEnd = Verdict::kEndConnection;
constexpr Verdict kReplaced = Verdict::kReplaced;

// Rows by element, columns by phase: before TLS, TLS before sign-in,
// signed in, bound.
constexpr Verdict kTable[kElementCount][4] = {
    /* kHeader */ {kRead, kRead, kRead, kRead},
    /* kFeatures */ {kRead, kRead, kRead, kDrop},
    /* kStreamError */ {kEnd, kRead, kRead, kRead},
    /* kConflict */ {kEnd, kRead, kRead, kReplaced},
    /* kTlsAnswer */ {kRead, kDrop, kDrop, kDrop},
    /* kSaslAnswer */ {kDrop, kRead, kDrop, kDrop},
    /* kIqAnswer */ {kDrop, kDrop, kRead, kRoute},
    /* kStanza */ {kDrop, kDrop, kDrop, kRoute},
    /* kOther */ {kDrop, kDrop, kDrop, kRead},
};

bool IsConflict(const gloox::Tag& error) {
  const gloox::Tag* const condition = error.findChild("conflict");
  return condition != nullptr && condition->xmlns() == kStreamsNamespace;
}

Element ElementOf(const gloox::Tag& tag) {
  const std::string& name = tag.name();
  if (name == "stream") return kHeader;
  if (name == "features") return kFeatures;
  // A top-level error is the stream's own.
  if (name == "error") return IsConflict(tag) ? kConflict : kStreamError;
  if (name == "message" || name == "presence") return kStanza;
  if (name == "iq") {
    const std::string type = tag.findAttribute("type");
    return type == "result" || type == "error" ? kIqAnswer : kStanza;
  }
  if (tag.xmlns() == kTlsNamespace) return kTlsAnswer;
  if (tag.xmlns() == kSaslNamespace) return kSaslAnswer;
  return kOther;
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

StreamState::Verdict StreamState::Judge(const gloox::Tag& tag) const {
  return kTable[ElementOf(tag)][static_cast<int>(phase_)];
}

}  // namespace brixo
