#include "core/xmpp/xmpp_tls.h"

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <array>
#include <climits>
#include <ctime>

#include "core/network/trust_store.h"
#include "core/utils/crypto_library.h"

namespace brixo {
namespace {

// OpenSSL's verify errors as gloox's certificate status bits. Every error but
// a name mismatch means the chain itself is not trusted.
int TlsCertStatusOf(int error) {
  switch (error) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED:
      return gloox::CertInvalid | gloox::CertSignerUnknown;
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return gloox::CertInvalid | gloox::CertExpired;
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return gloox::CertInvalid | gloox::CertNotActive;
    case X509_V_ERR_INVALID_CA:
      return gloox::CertInvalid | gloox::CertSignerNotCa;
    case X509_V_ERR_CERT_REVOKED:
      return gloox::CertInvalid | gloox::CertRevoked;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return gloox::CertWrongPeer;
    default:
      return gloox::CertInvalid;
  }
}

bool TlsNameIsAddress(const std::string& name) {
  std::array<unsigned char, sizeof(in6_addr)> address{};
  return inet_pton(AF_INET, name.c_str(), address.data()) == 1 ||
         inet_pton(AF_INET6, name.c_str(), address.data()) == 1;
}

// The common name, or the whole name where there is none.
std::string TlsNameText(const X509_NAME* name) {
  if (name == nullptr) return {};
  const int index = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
  if (index >= 0) {
    const ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, value);
    if (length >= 0) {
      std::string text(reinterpret_cast<const char*>(utf8), static_cast<size_t>(length));
      OPENSSL_free(utf8);
      return text;
    }
  }
  std::array<char, 256> line{};
  X509_NAME_oneline(name, line.data(), static_cast<int>(line.size()));
  return line.data();
}

int TlsUnixTime(const ASN1_TIME* time) {
  tm parts{};
  if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1) return 0;
  const time_t seconds = timegm(&parts);
  // gloox keeps an int: a date past 2038 reads as the last one it holds.
  if (seconds > INT_MAX) return INT_MAX;
  if (seconds < INT_MIN) return INT_MIN;
  return static_cast<int>(seconds);
}

}  // namespace

void XmppTls::SslFree::operator()(SSL* ssl) const { SSL_free(ssl); }

void XmppTls::ContextFree::operator()(SSL_CTX* context) const { SSL_CTX_free(context); }

XmppTls::XmppTls(gloox::TLSHandler* handler, const std::string& server)
    : gloox::TLSBase(handler, server) {}

XmppTls::~XmppTls() = default;

bool XmppTls::init(const std::string& clientKey, const std::string& clientCerts,
                   const gloox::StringList& cacerts) {
  m_clientKey = clientKey;
  m_clientCerts = clientCerts;
  m_cacerts = cacerts;
  m_valid = true;
  return true;
}

void XmppTls::setClientCert(const std::string& clientKey, const std::string& clientCerts) {
  m_clientKey = clientKey;
  m_clientCerts = clientCerts;
}

std::unique_ptr<SSL_CTX, XmppTls::ContextFree> XmppTls::NewContext() {
  UseCryptoLibrary();
  std::unique_ptr<SSL_CTX, ContextFree> context(SSL_CTX_new(TLS_client_method()));
  if (!context || SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION) != 1) return {};
  // The certificate is judged once, at the handshake: a renegotiation would
  // bring in another one that nothing judges.
  SSL_CTX_set_options(context.get(), SSL_OP_NO_RENEGOTIATION);
  // The process's one trust store: the system's authorities and the
  // settings' extra CA file, which is the one file the client names.
  bool trusted = m_cacerts.size() <= 1 &&
                 TrustStore::Install(context.get(), m_cacerts.empty() ? "" : m_cacerts.front());
  if (!trusted) start_refusal_ = TlsRefusal::kCaFileUnreadable;
  if (!m_clientCerts.empty() && !m_clientKey.empty()) {
    trusted =
        trusted && SSL_CTX_use_certificate_chain_file(context.get(), m_clientCerts.c_str()) == 1 &&
        SSL_CTX_use_PrivateKey_file(context.get(), m_clientKey.c_str(), SSL_FILETYPE_PEM) == 1;
  }
  // A CA file that cannot be read trusts nothing rather than something else.
  if (!trusted) return {};
  SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, &XmppTls::OnVerify);
  return context;
}

int XmppTls::OnVerify(int preverified, X509_STORE_CTX* store) {
  auto* ssl =
      static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto* self = static_cast<XmppTls*>(SSL_get_app_data(ssl));
  if (preverified != 1) self->verify_status_ |= TlsCertStatusOf(X509_STORE_CTX_get_error(store));
  // The handshake runs to its end so that every fault is named in the
  // status that refuses it.
  return 1;
}

bool XmppTls::Start() {
  cleanup();
  start_refusal_ = TlsRefusal::kNone;
  if (m_server.empty()) return false;
  context_ = NewContext();
  if (!context_) return false;
  ssl_.reset(SSL_new(context_.get()));
  network_in_ = BIO_new(BIO_s_mem());
  network_out_ = BIO_new(BIO_s_mem());
  if (!ssl_ || network_in_ == nullptr || network_out_ == nullptr) {
    BIO_free(network_in_);
    BIO_free(network_out_);
    network_in_ = network_out_ = nullptr;
    return false;
  }
  // An empty input is "more to come", not the end of the stream.
  BIO_set_mem_eof_return(network_in_, -1);
  SSL_set_bio(ssl_.get(), network_in_, network_out_);
  SSL_set_app_data(ssl_.get(), this);
  SSL_set_connect_state(ssl_.get());
  X509_VERIFY_PARAM* const check = SSL_get0_param(ssl_.get());
  X509_VERIFY_PARAM_set_hostflags(check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  if (TlsNameIsAddress(m_server))
    return X509_VERIFY_PARAM_set1_ip_asc(check, m_server.c_str()) == 1;
  return X509_VERIFY_PARAM_set1_host(check, m_server.c_str(), m_server.size()) == 1 &&
         SSL_set_tlsext_host_name(ssl_.get(), m_server.c_str()) == 1;
}

bool XmppTls::handshake() {
  if (!Start()) {
    cleanup();
    // gloox does not look at the result: the owner ends the connection.
    broken_ = true;
    return false;
  }
  ContinueHandshake();
  return true;
}

void XmppTls::ContinueHandshake() {
  ERR_clear_error();
  const int result = SSL_do_handshake(ssl_.get());
  const int error = SSL_get_error(ssl_.get(), result);
  const uint64_t generation = generation_;
  FlushOutput();
  if (generation != generation_) return;
  if (result == 1) {
    FinishHandshake(true);
  } else if (error != SSL_ERROR_WANT_READ) {
    FinishHandshake(false);
  }
}

void XmppTls::FinishHandshake(bool completed) {
  handshake_done_ = true;
  FillCertInfo();
  // As gloox's own clients: a finished handshake is reported with its
  // status, and the owner's onTLSConnect refuses any but CertOk.
  m_secure = completed;
  const uint64_t generation = generation_;
  m_handler->handleHandshakeResult(this, m_secure, m_certInfo);
  // Records that came with the end of the handshake.
  if (generation == generation_ && m_secure) ReadRecords();
}

void XmppTls::FillCertInfo() {
  SSL* const ssl = ssl_.get();
  m_certInfo = gloox::CertInfo{};
  m_certInfo.status = verify_status_;
  X509* const peer = SSL_get0_peer_certificate(ssl);
  // A verify failure the callback never saw still refuses.
  if (peer == nullptr || (verify_status_ == 0 && SSL_get_verify_result(ssl) != X509_V_OK)) {
    m_certInfo.status |= gloox::CertInvalid;
  }
  m_certInfo.chain = peer != nullptr && (m_certInfo.status & gloox::CertInvalid) == 0;
  m_certInfo.protocol = SSL_get_version(ssl);
  if (const SSL_CIPHER* cipher = SSL_get_current_cipher(ssl)) {
    m_certInfo.cipher = SSL_CIPHER_get_name(cipher);
    const int digest = SSL_CIPHER_get_digest_nid(cipher);
    m_certInfo.mac = digest != NID_undef ? OBJ_nid2sn(digest) : "AEAD";
  }
  m_certInfo.compression = "NULL";
  if (peer == nullptr) return;
  m_certInfo.issuer = TlsNameText(X509_get_issuer_name(peer));
  m_certInfo.server = TlsNameText(X509_get_subject_name(peer));
  m_certInfo.date_from = TlsUnixTime(X509_get0_notBefore(peer));
  m_certInfo.date_to = TlsUnixTime(X509_get0_notAfter(peer));
}

bool XmppTls::encrypt(const std::string& data) {
  if (!m_secure || !ssl_) return false;
  size_t written = 0;
  // Memory BIOs take all of it at once.
  const bool ok = data.empty() || SSL_write_ex(ssl_.get(), data.data(), data.size(), &written) == 1;
  FlushOutput();
  if (!ok) broken_ = true;
  return ok;
}

int XmppTls::decrypt(const std::string& data) {
  if (!ssl_) return 0;
  size_t taken = 0;
  if (!data.empty() && BIO_write_ex(network_in_, data.data(), data.size(), &taken) != 1) return 0;
  if (!handshake_done_) {
    ContinueHandshake();
  } else if (m_secure) {
    ReadRecords();
  }
  return static_cast<int>(std::min<size_t>(taken, INT_MAX));
}

void XmppTls::ReadRecords() {
  std::string plain;
  std::array<char, 16384> buffer{};
  size_t read = 0;
  ERR_clear_error();
  while (SSL_read_ex(ssl_.get(), buffer.data(), buffer.size(), &read) == 1) {
    plain.append(buffer.data(), read);
  }
  const int error = SSL_get_error(ssl_.get(), 0);
  const uint64_t generation = generation_;
  FlushOutput();
  if (generation != generation_) return;
  // A close_notify or a broken record: nothing after it can be trusted.
  if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
    broken_ = true;
    m_secure = false;
  }
  if (!plain.empty()) m_handler->handleDecryptedData(this, plain);
}

void XmppTls::FlushOutput() {
  std::string cipher;
  std::array<char, 16384> buffer{};
  size_t read = 0;
  while (network_out_ != nullptr &&
         BIO_read_ex(network_out_, buffer.data(), buffer.size(), &read) == 1) {
    cipher.append(buffer.data(), read);
  }
  if (!cipher.empty()) m_handler->handleEncryptedData(this, cipher);
}

TlsRefusal XmppTls::RefusalOf(int cert_status) {
  if (cert_status == gloox::CertOk) return TlsRefusal::kNone;
  if ((cert_status & (gloox::CertSignerUnknown | gloox::CertSignerNotCa | gloox::CertRevoked)) !=
      0) {
    return TlsRefusal::kUntrustedIssuer;
  }
  if ((cert_status & (gloox::CertExpired | gloox::CertNotActive)) != 0) {
    return TlsRefusal::kExpired;
  }
  if ((cert_status & gloox::CertWrongPeer) != 0) return TlsRefusal::kWrongName;
  return TlsRefusal::kUntrustedIssuer;
}

void XmppTls::cleanup() {
  ssl_.reset();
  context_.reset();
  network_in_ = network_out_ = nullptr;
  verify_status_ = 0;
  handshake_done_ = false;
  broken_ = false;
  m_secure = false;
  ++generation_;
}

}  // namespace brixo
