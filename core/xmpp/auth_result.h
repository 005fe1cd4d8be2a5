#ifndef BRIXO_CORE_XMPP_AUTH_RESULT_H_
#define BRIXO_CORE_XMPP_AUTH_RESULT_H_

#include <cstdint>

#include "core/network/tls_refusal.h"

namespace brixo {

// How a sign-in of the XMPP client ended: a refused connection answers at
// once with its own result, anything else that fails at the time-out.
enum class XmppAuthResult : int32_t {
  kSignedIn = 1,
  kTimedOut = 2,
  kCertificateUntrusted = 3,
  kCertificateWrongName = 4,
  kCertificateExpired = 5,
  kCaFileUnreadable = 6,
  kTlsFailed = 7,
};

XmppAuthResult XmppAuthResultOf(TlsRefusal refusal);
// kNone for a sign-in that was not refused.
TlsRefusal TlsRefusalOf(XmppAuthResult result);

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_AUTH_RESULT_H_
