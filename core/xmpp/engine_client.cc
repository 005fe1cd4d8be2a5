#include "core/xmpp/engine_client.h"

#include <gloox/connectiontcpbase.h>
#include <gloox/tag.h>

#include <utility>

#include "core/utils/log.h"
#include "core/utils/service_config.h"
#include "core/xmpp/scram_challenge.h"
#include "core/xmpp/xmpp_client.h"
#include "core/xmpp/xmpp_tls.h"

namespace brixo {
namespace {

constexpr char kSaslNamespace[] = "urn:ietf:params:xml:ns:xmpp-sasl";

// A stream error's condition, for the log: a name of the standard's list or
// of anyone's choosing, never its text.
std::string ConditionOf(const gloox::Tag& error) {
  for (const gloox::Tag* child : error.children()) {
    if (child->name() != "text") return child->name().substr(0, 64);
  }
  return "none";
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
    : gloox::Client(jid, password, -1), own_address_(jid.bare()), owner_(std::move(owner)) {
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
  sign_in_refusal_.reset();
  refusal_.reset();
  unread_rest_ = false;
  replaced_ = false;
  // ClientBase::setCACerts never reaches this TLS object.
  const std::string ca_file = ServiceConfig::Current()->ca_file();
  tls_->setCACerts(ca_file.empty() ? gloox::StringList{} : gloox::StringList{ca_file});
  return connect(false);
}

void EngineClient::Abandon() {
  if (state() == gloox::StateDisconnected) return;
  log_warning("XMPP connection abandoned on its way");
  if (!refusal_) refusal_ = gloox::ConnConnectionRefused;
  disconnect();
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
  // A connection that was ended reads nothing more before it closes.
  if (unread_rest_ || !Admits(tag) || AsksTooMuch(*tag)) return;
  // gloox would build a message object with every extension for handlers
  // that nobody registers: most of a received message's cost.
  if (tag->name() == "message") return;
  const bool sasl_success = tag->name() == "success";
  gloox::Client::handleTag(tag);
  // gloox took the server's SASL success.
  if (sasl_success && authed()) stream_.SignedIn();
}

bool EngineClient::Admits(gloox::Tag* tag) {
  using Verdict = StreamState::Verdict;
  const Verdict verdict = stream_.Judge(*tag);
  // Never the content: it is someone else's.
  if (verdict == Verdict::kDrop) {
    log_warning("XMPP <%s> dropped: not read at this point of the stream", tag->name().c_str());
    return false;
  }
  if (verdict == Verdict::kEndConnection) {
    log_warning("XMPP stream error in clear: the connection ends as failed");
    NoteRefusal(TlsRefusal::kFailed);
    if (!refusal_) refusal_ = gloox::ConnStreamError;
    unread_rest_ = true;
    return false;
  }
  if (tag->name() == "error") log_warning("XMPP stream error: %s", ConditionOf(*tag).c_str());
  if (verdict == Verdict::kReplaced) replaced_ = true;
  if (verdict == Verdict::kRoute) {
    if (auto owner = owner_.lock()) owner->handleTag(tag);
  }
  return true;
}

bool EngineClient::AsksTooMuch(const gloox::Tag& tag) {
  if (tag.name() != "challenge" || tag.xmlns() != kSaslNamespace) return false;
  const std::optional<uint64_t> count = ScramIterationCount(tag.cdata());
  if (!count || *count <= kLargestScramIterations) return false;
  log_warning("XMPP sign-in refused: SCRAM asks %llu iterations",
              static_cast<unsigned long long>(*count));
  RefuseSignIn(gloox::ConnAuthenticationFailed, XmppAuthResult::kIterationCountRefused);
  return true;
}

void EngineClient::RefuseSignIn(gloox::ConnectionError reason, XmppAuthResult result) {
  if (!sign_in_refusal_) sign_in_refusal_ = result;
  if (!refusal_) refusal_ = reason;
  unread_rest_ = true;
}

void EngineClient::NoteRefusal(TlsRefusal refusal) {
  if (tls_refusal_ == TlsRefusal::kNone) tls_refusal_ = refusal;
}

void EngineClient::onConnect() {
  // A refused bind still ends in gloox's connect, as may a bind answer that
  // came with the end of the connection.
  if (refusal_ || unread_rest_) return;
  if (auto owner = owner_.lock()) owner->Connected(*this);
}

void EngineClient::onDisconnect(gloox::ConnectionError reason) {
  // gloox may go on parsing what came with the end: none of it is read.
  unread_rest_ = true;
  if (refusal_) reason = *std::exchange(refusal_, std::nullopt);
  // gloox found no STARTTLS or failed the handshake itself.
  if (reason == gloox::ConnTlsFailed || reason == gloox::ConnTlsNotAvailable) {
    NoteRefusal(TlsRefusal::kFailed);
  }
  const TlsRefusal tls_refusal = std::exchange(tls_refusal_, TlsRefusal::kNone);
  if (!sign_in_refusal_ && tls_refusal != TlsRefusal::kNone) {
    sign_in_refusal_ = XmppAuthResultOf(tls_refusal);
  }
  // The server's SASL failure.
  if (!sign_in_refusal_ && reason == gloox::ConnAuthenticationFailed) {
    sign_in_refusal_ = XmppAuthResult::kAuthenticationFailed;
  }
  auto owner = owner_.lock();
  if (owner && std::exchange(replaced_, false)) owner->SessionReplaced();
  const std::optional<XmppAuthResult> refused = std::exchange(sign_in_refusal_, std::nullopt);
  if (owner && refused) owner->SignInRefused(*refused);
  if (owner) owner->onDisconnect(reason);
  if (owner && reason == gloox::ConnAuthenticationFailed) {
    log("auth failed. reason: %d\n", static_cast<int>(authError()));
  }
}

// Only the user's own address is taken: stanzas would go out from any other.
void EngineClient::onResourceBind(const std::string&) {
  if (jid().bare() == own_address_) return stream_.Bound();
  log_warning("XMPP bind refused: the server bound another address");
  RefuseSignIn(gloox::ConnStreamClosed, XmppAuthResult::kForeignAddress);
}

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
