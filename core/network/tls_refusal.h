#ifndef BRIXO_CORE_NETWORK_TLS_REFUSAL_H_
#define BRIXO_CORE_NETWORK_TLS_REFUSAL_H_

#include <cstdint>

namespace brixo {

// Why a TLS connection to the service was refused, told apart so that the
// user is told what to fix; HTTP and XMPP report the same kinds.
enum class TlsRefusal : int32_t {
  kNone = 0,
  // The chain leads to no authority the client trusts.
  kUntrustedIssuer,
  // The certificate names another host.
  kWrongName,
  // The certificate is out of its dates.
  kExpired,
  // The settings' CA file cannot be read, so nothing is trusted.
  kCaFileUnreadable,
  // The secure connection could not be made for another reason.
  kFailed,
};

// The kind of an OpenSSL verify error (X509_V_ERR_...); kNone for X509_V_OK.
TlsRefusal TlsRefusalOfVerifyError(long error);

// The code a request that was refused reports in place of a reply code: an
// HTTP status is never negative, and -1 is "no reply".
int64_t TlsRefusalCode(TlsRefusal refusal);

}  // namespace brixo

#endif  // BRIXO_CORE_NETWORK_TLS_REFUSAL_H_
