#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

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

}  // namespace
}  // namespace brixo::test
