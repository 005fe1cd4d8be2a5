#include "core/xmpp/xmpp_tls.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/ssl.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "support/bare_xmpp_client.h"
#include "support/test_environment.h"
#include "support/test_service.h"

namespace brixo::test {
namespace {

constexpr int kUntrusted = gloox::CertInvalid | gloox::CertSignerUnknown;

// The product's TLS layer under a plain gloox client: what each certificate
// and CA file make of the handshake, and that only an OK one signs in.
TEST(XmppTlsTest, EachCertificateFaultIsNamedAndOnlyATrustedNameSignsIn) {
  using Certificate = TestService::Certificate;
  const struct {
    const char* name;
    Certificate certificate;
    std::string ca_file;
    int status;
  } cases[] = {
      {"the service's certificate", Certificate::kServer, TestService::CaFile(), gloox::CertOk},
      {"a certificate of another CA", Certificate::kOtherCa, TestService::CaFile(), kUntrusted},
      {"a CA file of another CA", Certificate::kServer, TestService::OtherCaFile(), kUntrusted},
      // The system's authorities do not include the test CA.
      {"no CA file", Certificate::kServer, "", kUntrusted},
      {"a certificate for another name", Certificate::kWrongHost, TestService::CaFile(),
       gloox::CertWrongPeer},
      {"an expired certificate", Certificate::kExpired, TestService::CaFile(),
       gloox::CertInvalid | gloox::CertExpired},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestService::Options options;
    options.scenario = TestService::BasicScenario();
    options.certificate = c.certificate;
    const std::unique_ptr<TestService> service = TestService::Start(options);
    ASSERT_NE(service, nullptr);
    BareXmppClient client(*service, "u1", "xmpp-u1", "desk", c.ca_file,
                          BareXmppClient::Tls::kProduct);
    EXPECT_EQ(client.SignIn(), c.status == gloox::CertOk);
    ASSERT_TRUE(client.cert_info().has_value());
    const gloox::CertInfo& info = *client.cert_info();
    EXPECT_EQ(info.status, c.status);
    EXPECT_EQ(info.chain, (c.status & gloox::CertInvalid) == 0);
    EXPECT_EQ(info.protocol, "TLSv1.2");
    EXPECT_FALSE(info.cipher.empty());
    EXPECT_FALSE(info.mac.empty());
    EXPECT_EQ(info.server,
              c.certificate == Certificate::kWrongHost ? "wrong.invalid" : "brixo.test");
    EXPECT_EQ(info.issuer,
              c.certificate == Certificate::kOtherCa ? "Brixo Other CA" : "Brixo Test CA");
    const int now = static_cast<int>(std::time(nullptr));
    EXPECT_LE(info.date_from, now);
    EXPECT_EQ(info.date_to > now, c.certificate != Certificate::kExpired);
    EXPECT_EQ(service->TakeEvent(IsConnection("xmpp", "auth")).has_value(),
              c.status == gloox::CertOk);
  }
}

// The CA file is an extra authority: the system's stay trusted beside it.
TEST(XmppTlsTest, TheCaFileIsTrustedBesideTheSystemsAuthorities) {
  TestService::Options options;
  options.scenario = TestService::BasicScenario();
  const std::unique_ptr<TestService> service = TestService::Start(options);
  ASSERT_NE(service, nullptr);
  // A name of its own, so the store is built anew with the folder below.
  const std::string extra = MakeTempDir("extra") + "/other.pem";
  std::filesystem::copy_file(TestService::OtherCaFile(), extra);
  setenv("SSL_CERT_DIR", TestService::AuthorityFolderWith(TestService::CaFile()).c_str(), 1);
  BareXmppClient client(*service, "u1", "xmpp-u1", "desk", extra, BareXmppClient::Tls::kProduct);
  const bool signed_in = client.SignIn();
  unsetenv("SSL_CERT_DIR");
  EXPECT_TRUE(signed_in);
  ASSERT_TRUE(client.cert_info().has_value());
  EXPECT_EQ(client.cert_info()->status, gloox::CertOk);
}

// A TLS 1.2 server of the test's own over memory, which, unlike the test
// service, can ask for a renegotiation. It counts the client's hellos.
class MemoryTlsServer {
 public:
  MemoryTlsServer() : context_(SSL_CTX_new(TLS_server_method()), &SSL_CTX_free) {
    const std::string folder = std::filesystem::path(TestService::CaFile()).parent_path();
    SSL_CTX_set_max_proto_version(context_.get(), TLS1_2_VERSION);
    SSL_CTX_use_certificate_chain_file(context_.get(), (folder + "/server.pem").c_str());
    SSL_CTX_use_PrivateKey_file(context_.get(), (folder + "/server.key").c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_set_msg_callback(context_.get(), &MemoryTlsServer::OnMessage);
    ssl_.reset(SSL_new(context_.get()));
    in_ = BIO_new(BIO_s_mem());
    out_ = BIO_new(BIO_s_mem());
    BIO_set_mem_eof_return(in_, -1);
    SSL_set_bio(ssl_.get(), in_, out_);
    SSL_set_app_data(ssl_.get(), this);
    SSL_set_accept_state(ssl_.get());
  }

  // Takes the client's bytes and moves on with whatever they allow.
  void Take(const std::string& bytes) {
    if (!bytes.empty()) BIO_write(in_, bytes.data(), static_cast<int>(bytes.size()));
    if (!SSL_is_init_finished(ssl_.get())) {
      SSL_do_handshake(ssl_.get());
      return;
    }
    char buffer[4096];
    while (SSL_read(ssl_.get(), buffer, sizeof buffer) > 0) {
    }
  }
  std::string Output() {
    std::string bytes;
    char buffer[4096];
    int read = 0;
    while ((read = BIO_read(out_, buffer, sizeof buffer)) > 0) bytes.append(buffer, read);
    return bytes;
  }
  void Renegotiate() {
    SSL_renegotiate(ssl_.get());
    SSL_do_handshake(ssl_.get());
  }
  int client_hellos() const { return client_hellos_; }

 private:
  static void OnMessage(int sent, int, int content_type, const void* bytes, size_t length, SSL* ssl,
                        void*) {
    const auto* message = static_cast<const unsigned char*>(bytes);
    if (sent == 0 && content_type == SSL3_RT_HANDSHAKE && length > 0 &&
        message[0] == SSL3_MT_CLIENT_HELLO) {
      ++static_cast<MemoryTlsServer*>(SSL_get_app_data(ssl))->client_hellos_;
    }
  }

  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context_;
  std::unique_ptr<SSL, decltype(&SSL_free)> ssl_{nullptr, &SSL_free};
  BIO* in_ = nullptr;   // owned by ssl_
  BIO* out_ = nullptr;  // owned by ssl_
  int client_hellos_ = 0;
};

// What the TLS layer hands gloox.
struct TlsPipe : gloox::TLSHandler {
  void handleEncryptedData(const gloox::TLSBase*, const std::string& data) override {
    to_server += data;
  }
  void handleDecryptedData(const gloox::TLSBase*, const std::string& data) override {
    plain += data;
  }
  void handleHandshakeResult(const gloox::TLSBase*, bool success, gloox::CertInfo& info) override {
    secured = success && info.status == gloox::CertOk;
  }
  std::string Take() { return std::exchange(to_server, std::string()); }

  std::string to_server;
  std::string plain;
  bool secured = false;
};

// The certificate is judged once, at the handshake: a renegotiation the
// server asks for would bring one nobody judges, so the client refuses it.
TEST(XmppTlsTest, ARenegotiationIsRefused) {
  MemoryTlsServer server;
  TlsPipe pipe;
  XmppTls tls(&pipe, "brixo.test");
  ASSERT_TRUE(tls.init());
  tls.setCACerts({TestService::CaFile()});
  ASSERT_TRUE(tls.handshake());
  for (int round = 0; round < 10 && !pipe.secured; ++round) {
    server.Take(pipe.Take());
    tls.decrypt(server.Output());
  }
  ASSERT_TRUE(pipe.secured);
  ASSERT_EQ(server.client_hellos(), 1);

  server.Renegotiate();
  for (int round = 0; round < 10; ++round) {
    tls.decrypt(server.Output());
    server.Take(pipe.Take());
  }
  EXPECT_EQ(server.client_hellos(), 1);
}

}  // namespace
}  // namespace brixo::test
