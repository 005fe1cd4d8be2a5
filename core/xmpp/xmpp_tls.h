#ifndef BRIXO_CORE_XMPP_XMPP_TLS_H_
#define BRIXO_CORE_XMPP_XMPP_TLS_H_

#include <gloox/tlsbase.h>
#include <openssl/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/network/tls_refusal.h"

namespace brixo {

// gloox's TLS over OpenSSL, the library HTTP already uses, so the process
// holds one TLS stack and no parsed copy of the system trust list.
// Ciphertext goes through memory BIOs: gloox feeds what the socket read to
// decrypt() and sends what handleEncryptedData gets. Every connection is
// verified against the process's trust store, as HTTP's are: the system's
// authorities (looked up per issuer, never loaded whole) and the settings'
// extra CA file. The peer must be named by the TLS name given, over TLS 1.2
// or later. The handshake result's CertInfo names every check that failed,
// for onTLSConnect to refuse. Used on one thread, as the client that owns it.
class XmppTls : public gloox::TLSBase {
 public:
  XmppTls(gloox::TLSHandler* handler, const std::string& server);
  ~XmppTls() override;
  XmppTls(const XmppTls&) = delete;
  XmppTls& operator=(const XmppTls&) = delete;

  bool init(const std::string& clientKey = gloox::EmptyString,
            const std::string& clientCerts = gloox::EmptyString,
            const gloox::StringList& cacerts = gloox::StringList()) override;
  bool encrypt(const std::string& data) override;
  int decrypt(const std::string& data) override;
  void cleanup() override;
  bool handshake() override;
  void setCACerts(const gloox::StringList& cacerts) override { m_cacerts = cacerts; }
  void setClientCert(const std::string& clientKey, const std::string& clientCerts) override;

  // The secured stream broke after its handshake (a bad record, an alert),
  // or could not start: gloox has no way to hear it, so the owner ends the
  // connection.
  bool broken() const { return broken_; }
  // Why the handshake could not start, when the trust store was at fault.
  TlsRefusal start_refusal() const { return start_refusal_; }
  // The refusal a handshake's certificate status stands for.
  static TlsRefusal RefusalOf(int cert_status);

 private:
  struct SslFree {
    void operator()(SSL* ssl) const;
  };
  struct ContextFree {
    void operator()(SSL_CTX* context) const;
  };

  static int OnVerify(int preverified, X509_STORE_CTX* store);

  std::unique_ptr<SSL_CTX, ContextFree> NewContext();
  bool Start();
  void ContinueHandshake();
  void FinishHandshake(bool completed);
  void FillCertInfo();
  void ReadRecords();
  void FlushOutput();

  std::unique_ptr<SSL_CTX, ContextFree> context_;
  std::unique_ptr<SSL, SslFree> ssl_;
  BIO* network_in_ = nullptr;   // owned by ssl_
  BIO* network_out_ = nullptr;  // owned by ssl_
  int verify_status_ = 0;       // gloox::CertStatus bits seen while verifying
  bool handshake_done_ = false;
  bool broken_ = false;
  TlsRefusal start_refusal_ = TlsRefusal::kNone;
  // Raised by cleanup(): a handler may end the connection under our feet.
  uint64_t generation_ = 0;
};

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_XMPP_TLS_H_
