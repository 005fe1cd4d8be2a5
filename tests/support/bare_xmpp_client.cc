/*
 * Drives one gloox connection to the local test service from the calling thread. Each pump does a
 * short read, during which gloox calls back into the listener methods, which record sign-in,
 * disconnect reason and certificate, and into the log handler, which parses the logged XML again
 * and queues the stanzas. The waiting methods look at that state between reads, while Take and
 * Sync remove stanzas from the queue.
 */
#include "support/bare_xmpp_client.h"

#include <gloox/parser.h>
#include <gloox/tlsdefault.h>

#include <algorithm>

#include "core/xmpp/xmpp_tls.h"

namespace brixo::test {
namespace {

// Longest wait of one read: with three silent clients a pumping round takes about 3 ms.
constexpr int kPumpMicroseconds = 1000;

}  // namespace

class BareXmppClient::Engine : public gloox::Client {
 public:
  using gloox::Client::Client;
  void SendRaw(const std::string& xml) { send(xml); }
};

BareXmppClient::BareXmppClient(const TestService& service, const std::string& uid,
                               const std::string& token, const std::string& resource,
                               const std::string& ca_file, Tls tls)
    : full_jid_(uid + "@" + service.domain() + "/" + resource),
      client_(std::make_unique<Engine>(gloox::JID(full_jid_), token, service.xmpp_port())) {
  // Dials loopback directly, while the JID keeps the service's own domain.
  client_->setServer("127.0.0.1");
  client_->setTls(gloox::TLSRequired);
  client_->setCompression(false);
  // The certificate is checked for the logical host, as the product does.
  const std::string host = "x1." + service.domain();
  std::unique_ptr<gloox::TLSBase> layer;
  if (tls == Tls::kProduct) {
    layer = std::make_unique<XmppTls>(client_.get(), host);
  } else {
    layer = std::make_unique<gloox::TLSDefault>(client_.get(), host);
  }
  // Debian's gloox (GnuTLS) loads CA files only through setCACerts after init.
  layer->init();
  if (!ca_file.empty()) layer->setCACerts(gloox::StringList{ca_file});
  // gloox takes ownership of the layer here and deletes it, hence the release.
  client_->setEncryptionImpl(layer.release());
  client_->registerConnectionListener(this);
  client_->logInstance().registerLogHandler(gloox::LogLevelDebug, gloox::LogAreaXmlIncoming, this);
}

BareXmppClient::~BareXmppClient() {
  // Covers an attempt still under way too; once a reason is recorded there is nothing left to
  // close.
  if (connected_ || (!reason_ && client_->state() != gloox::StateDisconnected)) {
    client_->disconnect();
  }
  // client_ is destroyed after reason_ and received_, which are declared later, so a late callback
  // would touch dead members.
  client_->removeConnectionListener(this);
  client_->logInstance().removeLogHandler(this);
}

bool BareXmppClient::Connect() { return client_->connect(false); }

bool BareXmppClient::SignIn(std::chrono::milliseconds timeout) {
  // A disconnect ends the wait as well, so connected_ decides the result.
  return Connect() && PumpUntil([this] { return connected_ || reason_.has_value(); }, timeout) &&
         connected_;
}

void BareXmppClient::Send(const std::string& xml) { client_->SendRaw(xml); }

bool BareXmppClient::Pump() {
  // Nothing resets reason_, so a client that was disconnected once is never read again.
  if (reason_) return false;
  client_->recv(kPumpMicroseconds);
  return true;
}

bool BareXmppClient::PumpUntil(const std::vector<BareXmppClient*>& clients,
                               const std::function<bool()>& done,
                               std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    bool any = false;
    // Pump stands first so that the short circuit cannot skip a client.
    for (BareXmppClient* client : clients) any = client->Pump() || any;
    // With no live client, or an empty list, more waiting could change nothing, so the answer is
    // given before the deadline.
    if (!any) return done();
  }
  return true;
}

bool BareXmppClient::PumpUntil(const std::function<bool()>& done,
                               std::chrono::milliseconds timeout) {
  return PumpUntil({this}, done, timeout);
}

bool BareXmppClient::Sync(TestService& service) {
  // Ids run sync-1, sync-2 and so on, so a late marker of a timed-out call cannot satisfy the next
  // one.
  const std::string id = "sync-" + std::to_string(next_marker_++);
  const Json ack = service.Command(
      {{"op", "send"}, {"to", full_jid_}, {"xml", "<message type='headline' id='" + id + "'/>"}});
  if (json::Int32(ack, "count") != 1) return false;
  const auto is_marker = [&id](const std::unique_ptr<gloox::Tag>& tag) {
    return tag->findAttribute("id") == id;
  };
  const bool arrived =
      PumpUntil([&] { return std::any_of(received_.begin(), received_.end(), is_marker); });
  // Keeps the marker out of a later Take("message").
  std::erase_if(received_, is_marker);
  return arrived;
}

BareXmppClient::Tags BareXmppClient::Take(const std::string& name) {
  Tags taken;
  for (auto& tag : received_) {
    if (tag->name() == name) taken.push_back(std::move(tag));
  }
  // Moved-out entries are null by now; the remaining stanzas keep their order.
  std::erase(received_, nullptr);
  return taken;
}

void BareXmppClient::onConnect() { connected_ = true; }

void BareXmppClient::onDisconnect(gloox::ConnectionError error) {
  connected_ = false;
  reason_ = error;
}

bool BareXmppClient::onTLSConnect(const gloox::CertInfo& info) {
  // Stored before the verdict, so a refused certificate can still be inspected; returning false
  // makes gloox drop the connection.
  cert_info_ = info;
  return info.status == gloox::CertOk;
}

void BareXmppClient::handleLog(gloox::LogLevel /*level*/, gloox::LogArea area,
                               const std::string& message) {
  if (area != gloox::LogAreaXmlIncoming) return;
  // feed takes a non-const reference, so it needs a copy.
  std::string xml = message;
  gloox::Parser(this).feed(xml);
}

void BareXmppClient::handleTag(gloox::Tag* tag) {
  const std::string& name = tag->name();
  if (name == "message" || name == "presence" || name == "iq") {
    // The parser owns the tag and deletes it after this call, so a clone is kept.
    received_.push_back(std::unique_ptr<gloox::Tag>(tag->clone()));
  }
}

}  // namespace brixo::test
