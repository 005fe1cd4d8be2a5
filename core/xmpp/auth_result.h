#ifndef BRIXO_CORE_XMPP_AUTH_RESULT_H_
#define BRIXO_CORE_XMPP_AUTH_RESULT_H_

#include <cstdint>

#include "core/network/tls_refusal.h"

namespace brixo {

// How a sign-in of the XMPP client ended: a refused connection, a refused
// sign-in and an address that is not the user's answer at once with their own
// result, anything else that fails at the time-out.
enum class XmppAuthResult : int32_t {
  kSignedIn = 1,
  kTimedOut = 2,
  kCertificateUntrusted = 3,
  kCertificateWrongName = 4,
  kCertificateExpired = 5,
  kCaFileUnreadable = 6,
  kTlsFailed = 7,
  // The server refused the credentials (a SASL failure).
  kAuthenticationFailed = 8,
  // The server bound another user's address.
  kForeignAddress = 9,
  // SCRAM asked for more iterations than a sign-in computes.
  kIterationCountRefused = 10,
};

XmppAuthResult XmppAuthResultOf(TlsRefusal refusal);
// kNone for a sign-in that was not refused.
TlsRefusal TlsRefusalOf(XmppAuthResult result);
// The code a refused sign-in reports in place of a reply code: a TLS
// refusal's own, -28 to -30 for the refusals of the sign-in itself, -1 for
// a result that is no refusal.
int64_t XmppAuthResultCode(XmppAuthResult result);

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_AUTH_RESULT_H_
