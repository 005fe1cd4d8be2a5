/*
 * Translates between TLS refusals and sign-in results, and turns a result into the number reported
 * for it. One table serves both directions, so each pair is written once.
 */
#include "core/xmpp/auth_result.h"

namespace brixo {
namespace {

constexpr struct {
  TlsRefusal refusal;
  XmppAuthResult result;
} kRefusals[] = {
    {TlsRefusal::kUntrustedIssuer, XmppAuthResult::kCertificateUntrusted},
    {TlsRefusal::kWrongName, XmppAuthResult::kCertificateWrongName},
    {TlsRefusal::kExpired, XmppAuthResult::kCertificateExpired},
    {TlsRefusal::kCaFileUnreadable, XmppAuthResult::kCaFileUnreadable},
    {TlsRefusal::kFailed, XmppAuthResult::kTlsFailed},
};

}  // namespace

XmppAuthResult XmppAuthResultOf(TlsRefusal refusal) {
  for (const auto& entry : kRefusals) {
    if (entry.refusal == refusal) return entry.result;
  }
  // A refusal outside the table, such as kNone, counts as a time-out.
  return XmppAuthResult::kTimedOut;
}

TlsRefusal TlsRefusalOf(XmppAuthResult result) {
  for (const auto& entry : kRefusals) {
    if (entry.result == result) return entry.refusal;
  }
  return TlsRefusal::kNone;
}

int64_t XmppAuthResultCode(XmppAuthResult result) {
  // The enum value is subtracted, so kAuthenticationFailed (8) gives -28 and
  // kIterationCountRefused (10) gives -30. Renumbering the enum would change these codes.
  constexpr int64_t kFirstSignInRefusalCode = -20;
  switch (result) {
    case XmppAuthResult::kAuthenticationFailed:
    case XmppAuthResult::kForeignAddress:
    case XmppAuthResult::kIterationCountRefused:
      return kFirstSignInRefusalCode - static_cast<int64_t>(result);
    default:
      // Results without a TLS refusal, kSignedIn and kTimedOut, arrive here as kNone.
      return TlsRefusalCode(TlsRefusalOf(result));
  }
}

}  // namespace brixo
