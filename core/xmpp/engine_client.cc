#include "core/xmpp/engine_client.h"

#include <gloox/connectiontcpbase.h>
#include <gloox/tag.h>

#include <utility>

#include "core/utils/log.h"
#include "core/xmpp/xmpp_client.h"
#include "core/xmpp/xmpp_tls.h"

namespace brixo {
namespace {

// Stream errors name their condition as a child of this namespace.
constexpr char kStreamsNamespace[] = "urn:ietf:params:xml:ns:xmpp-streams";

// Another connection took this address.
bool IsConflictStreamError(const gloox::Tag& tag) {
  const gloox::Tag* const condition = tag.findChild("conflict");
  return tag.name() == "error" && condition != nullptr && condition->xmlns() == kStreamsNamespace;
}

const char* DescribeRefusal(StanzaGuard::Verdict verdict) {
  switch (verdict) {
    case StanzaGuard::Verdict::kHeaderTooLarge:
      return "stream header too large";
    case StanzaGuard::Verdict::kNotAStream:
      return "no stream header";
    case StanzaGuard::Verdict::kStreamClosed:
      return "end of stream";
    case StanzaGuard::Verdict::kPass:
      break;
  }
  return "";
}

const char* DescribeSkip(StanzaGuard::Skip skip) {
  return skip == StanzaGuard::Skip::kTooDeep ? "nested too deep" : "too large";
}

}  // namespace

EngineClient::EngineClient(const gloox::JID& jid, const std::string& password,
                           const std::string& tls_name, std::weak_ptr<XmppClient> owner)
    : gloox::Client(jid, password, -1), owner_(std::move(owner)) {
  setTls(gloox::TLSRequired);
  setCompression(false);
  auto tls = std::make_unique<XmppTls>(this, tls_name);
  tls->init();
  tls_ = tls.get();
  setEncryptionImpl(tls.release());
  registerConnectionListener(this);
  // gloox renders every stanza for its log, which costs time and stack.
  if (LogEnabled()) logInstance().registerLogHandler(gloox::LogLevelDebug, ~0, this);
}

EngineClient::~EngineClient() {
  removeConnectionListener(this);
  logInstance().removeLogHandler(this);
}

void EngineClient::SetTarget(const std::string& server, int port) {
  setServer(server);
  setPort(port);
}

bool EngineClient::Open() {
  // A connection that is up or on its way stays as it is: its stream is
  // still being watched.
  if (state() != gloox::StateDisconnected) return true;
  guard_.Reset();
  guard_.EndClearAtProceed();
  line_ends_.Reset();
  stream_.Reset();
  tls_refusal_ = TlsRefusal::kNone;
  refusal_.reset();
  replaced_ = false;
  // ClientBase::setCACerts never reaches this TLS object.
  tls_->setCACerts(ca_file_.empty() ? gloox::StringList{} : gloox::StringList{ca_file_});
  return connect(false);
}

int EngineClient::Socket() const {
  if (state() == gloox::StateDisconnected) return -1;
  const auto* tcp = dynamic_cast<const gloox::ConnectionTCPBase*>(connectionImpl());
  return tcp ? tcp->socket() : -1;
}

gloox::ConnectionError EngineClient::recv(int timeout) {
  const gloox::ConnectionError result = gloox::Client::recv(timeout);
  if (tls_->broken() && !refusal_) {
    log_warning("XMPP TLS stream broken");
    refusal_ = gloox::ConnTlsFailed;
    const TlsRefusal start = tls_->start_refusal();
    NoteRefusal(start != TlsRefusal::kNone ? start : TlsRefusal::kFailed);
  }
  // Not from inside the receive path: gloox would free the TLS object that
  // is handing us the data.
  if (refusal_ && state() != gloox::StateDisconnected) disconnect();
  return result;
}

void EngineClient::handleReceivedData(const gloox::ConnectionBase* connection,
                                      const std::string& data) {
  // Encrypted bytes come back through handleDecryptedData.
  if (m_encryptionActive || m_compressionActive) {
    gloox::Client::handleReceivedData(connection, data);
  } else {
    gloox::Client::handleReceivedData(connection, Guarded(data));
  }
}

void EngineClient::handleDecryptedData(const gloox::TLSBase* base, const std::string& data) {
  gloox::Client::handleDecryptedData(base, Guarded(data));
}

std::string EngineClient::Guarded(const std::string& data) {
  std::string pass;
  skipped_.clear();
  const uint64_t dropped = guard_.dropped_after_proceed();
  const StanzaGuard::Verdict verdict = guard_.Scan(data, &pass, &skipped_);
  if (guard_.dropped_after_proceed() != dropped) {
    log_warning("XMPP: %llu bytes in clear after <proceed/> dropped",
                static_cast<unsigned long long>(guard_.dropped_after_proceed() - dropped));
  }
  // Never the content: it is someone else's, and may be megabytes.
  for (const StanzaGuard::Skip skip : skipped_) {
    log_warning("XMPP stanza skipped: %s", DescribeSkip(skip));
  }
  if (verdict != StanzaGuard::Verdict::kPass && !refusal_) {
    log_warning("XMPP stream refused: %s", DescribeRefusal(verdict));
    refusal_ = verdict == StanzaGuard::Verdict::kStreamClosed ? gloox::ConnStreamClosed
                                                              : gloox::ConnParseError;
  }
  line_ends_.Normalize(&pass);
  return pass;
}

void EngineClient::handleTag(gloox::Tag* tag) {
  // No tag: the stream ended.
  if (tag == nullptr) return gloox::Client::handleTag(tag);
  if (!Admits(*tag)) return;
  if (IsConflictStreamError(*tag)) replaced_ = true;
  if (stream_.Routes(*tag)) {
    if (auto owner = owner_.lock()) owner->handleTag(tag);
  }
  // gloox would build a message object with every extension for handlers
  // that nobody registers: most of a received message's cost.
  if (tag->name() == "message") return;
  const bool sasl_success = tag->name() == "success";
  gloox::Client::handleTag(tag);
  // gloox took the server's SASL success.
  if (sasl_success && authed()) stream_.SignedIn();
}

bool EngineClient::Admits(const gloox::Tag& tag) const {
  if (stream_.Reads(tag)) return true;
  // Never the content: it is someone else's.
  log_warning("XMPP <%s> dropped: the stream is not bound yet", tag.name().c_str());
  return false;
}

void EngineClient::NoteRefusal(TlsRefusal refusal) {
  if (tls_refusal_ == TlsRefusal::kNone) tls_refusal_ = refusal;
}

void EngineClient::onConnect() {
  if (auto owner = owner_.lock()) owner->Connected(*this);
}

void EngineClient::onDisconnect(gloox::ConnectionError reason) {
  if (refusal_) reason = *std::exchange(refusal_, std::nullopt);
  // gloox found no STARTTLS or failed the handshake itself.
  if (reason == gloox::ConnTlsFailed || reason == gloox::ConnTlsNotAvailable) {
    NoteRefusal(TlsRefusal::kFailed);
  }
  stream_.Reset();
  auto owner = owner_.lock();
  if (owner && std::exchange(replaced_, false)) owner->SessionReplaced();
  const TlsRefusal tls_refusal = std::exchange(tls_refusal_, TlsRefusal::kNone);
  if (owner && tls_refusal != TlsRefusal::kNone) owner->ConnectionRefused(tls_refusal);
  if (owner) owner->onDisconnect(reason);
  if (owner && reason == gloox::ConnAuthenticationFailed) {
    log("auth failed. reason: %d\n", static_cast<int>(authError()));
  }
}

void EngineClient::onResourceBind(const std::string&) { stream_.Bound(); }

bool EngineClient::onTLSConnect(const gloox::CertInfo& info) {
  auto owner = owner_.lock();
  const bool accepted = owner && owner->onTLSConnect(info);
  if (accepted) {
    stream_.TlsVerified();
  } else {
    NoteRefusal(XmppTls::RefusalOf(info.status));
  }
  return accepted;
}

void EngineClient::handleLog(gloox::LogLevel level, gloox::LogArea area,
                             const std::string& message) {
  if (auto owner = owner_.lock()) owner->handleLog(level, area, message);
}

}  // namespace brixo
