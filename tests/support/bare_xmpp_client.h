#ifndef BRIXO_TESTS_SUPPORT_BARE_XMPP_CLIENT_H_
#define BRIXO_TESTS_SUPPORT_BARE_XMPP_CLIENT_H_

#include <gloox/client.h>
#include <gloox/connectionlistener.h>
#include <gloox/loghandler.h>
#include <gloox/tag.h>
#include <gloox/taghandler.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/test_service.h"

namespace brixo::test {

// A plain gloox client of the local test service: a peer for tests, or a
// way to watch the service from outside the code under test. It verifies
// the service's certificate against `ca_file` (none: the system's trust)
// with gloox's own TLS or the product's, and runs on the calling thread
// only: PumpUntil drives it. Debian's gloox hands "jabber:client"
// stanzas to no TagHandler, so incoming stanzas are taken from its log of
// incoming XML.
class BareXmppClient : public gloox::ConnectionListener,
                       public gloox::LogHandler,
                       public gloox::TagHandler {
 public:
  using Tags = std::vector<std::unique_ptr<gloox::Tag>>;
  enum class Tls { kGloox, kProduct };

  BareXmppClient(const TestService& service, const std::string& uid, const std::string& token,
                 const std::string& resource = "desk",
                 const std::string& ca_file = TestService::CaFile(), Tls tls = Tls::kGloox);
  ~BareXmppClient() override;
  BareXmppClient(const BareXmppClient&) = delete;
  BareXmppClient& operator=(const BareXmppClient&) = delete;

  // Starts connecting; PumpUntil carries the sign-in on.
  bool Connect();
  // Connect, then pump until onConnect or a disconnect.
  bool SignIn(std::chrono::milliseconds timeout = TestService::kWait);
  void Send(const std::string& xml);

  // Pumps every client until `done` holds or the time is up.
  static bool PumpUntil(const std::vector<BareXmppClient*>& clients,
                        const std::function<bool()>& done,
                        std::chrono::milliseconds timeout = TestService::kWait);
  bool PumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = TestService::kWait);

  // Has the service send a marker to this client and pumps until it
  // arrives, so that everything the service sent before has arrived too.
  bool Sync(TestService& service);

  // Moves out the stanzas of that element name received so far.
  Tags Take(const std::string& name);

  bool connected() const { return connected_; }
  const std::optional<gloox::ConnectionError>& disconnect_reason() const { return reason_; }
  int tls_status() const { return cert_info_ ? cert_info_->status : -1; }
  // What the last handshake that finished reported.
  const std::optional<gloox::CertInfo>& cert_info() const { return cert_info_; }
  const std::string& full_jid() const { return full_jid_; }

  void onConnect() override;
  void onDisconnect(gloox::ConnectionError error) override;
  bool onTLSConnect(const gloox::CertInfo& info) override;
  void handleLog(gloox::LogLevel level, gloox::LogArea area, const std::string& message) override;
  void handleTag(gloox::Tag* tag) override;

 private:
  bool Pump();

  // gloox keeps its raw send protected.
  class Engine;

  std::string full_jid_;
  std::unique_ptr<Engine> client_;
  bool connected_ = false;
  std::optional<gloox::ConnectionError> reason_;
  std::optional<gloox::CertInfo> cert_info_;
  Tags received_;
  int next_marker_ = 1;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_SUPPORT_BARE_XMPP_CLIENT_H_
