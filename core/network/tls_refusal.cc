/*
 * Sorts OpenSSL's verify errors into a few kinds of refusal and turns a kind into a negative code.
 */
#include "core/network/tls_refusal.h"

#include <openssl/x509_vfy.h>

namespace brixo {

TlsRefusal TlsRefusalOfVerifyError(long error) {
  switch (error) {
    case X509_V_OK:
      return TlsRefusal::kNone;
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return TlsRefusal::kExpired;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return TlsRefusal::kWrongName;
    default:
      return TlsRefusal::kUntrustedIssuer;
  }
}

int64_t TlsRefusalCode(TlsRefusal refusal) {
  constexpr int64_t kFirstRefusalCode = -10;
  // kUntrustedIssuer (1) gives -11 and kFailed (5) gives -15, so no refusal shares -1 with kNone.
  return refusal == TlsRefusal::kNone ? -1 : kFirstRefusalCode - static_cast<int64_t>(refusal);
}

}  // namespace brixo
