#ifndef BRIXO_CORE_XMPP_ENGINE_CLIENT_H_
#define BRIXO_CORE_XMPP_ENGINE_CLIENT_H_

#include <gloox/client.h>
#include <gloox/connectionlistener.h>
#include <gloox/loghandler.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/network/tls_refusal.h"
#include "core/xmpp/auth_result.h"
#include "core/xmpp/stanza_guard.h"
#include "core/xmpp/stream_state.h"
#include "core/xmpp/xml_line_ends.h"

namespace brixo {

class XmppClient;
class XmppTls;

// The gloox client under XmppClient, used on its engine thread only.
// Debian's gloox hands message, presence and iq stanzas to no registered
// TagHandler, so they are taken from handleTag here. Every event reaches the
// owner through a weak reference: the owner may be replaced while this runs.
class EngineClient : public gloox::Client,
                     public gloox::ConnectionListener,
                     public gloox::LogHandler {
 public:
  // `tls_name` is the host the certificate must name.
  EngineClient(const gloox::JID& jid, const std::string& password, const std::string& tls_name,
               std::weak_ptr<XmppClient> owner);
  ~EngineClient() override;
  EngineClient(const EngineClient&) = delete;
  EngineClient& operator=(const EngineClient&) = delete;

  // Where the TCP connection goes; -1 lets gloox find the port.
  void SetTarget(const std::string& server, int port);

  // Starts a connection without blocking on the stream; recv() carries it on.
  // Nothing changes while one is up or connecting. Every connection starts
  // its stream from the beginning and trusts the CA file the settings name
  // at that moment.
  bool Open();
  // Ends a connection that is on its way as the network failing would.
  void Abandon();
  void SendRaw(const std::string& xml) { send(xml); }
  // The socket to wait on, or -1 while there is none.
  int Socket() const;
  // No event reaches the owner any more.
  void ForgetOwner() { owner_.reset(); }

  // Every received byte passes the guard before gloox parses it: a stanza
  // over its limits never reaches gloox, and a refused stream is closed once
  // recv() is done with it.
  gloox::ConnectionError recv(int timeout = -1) override;
  void handleReceivedData(const gloox::ConnectionBase* connection,
                          const std::string& data) override;
  void handleDecryptedData(const gloox::TLSBase* base, const std::string& data) override;

  void handleTag(gloox::Tag* tag) override;
  void onConnect() override;
  void onDisconnect(gloox::ConnectionError reason) override;
  void onResourceBind(const std::string& resource) override;
  bool onTLSConnect(const gloox::CertInfo& info) override;
  void handleLog(gloox::LogLevel level, gloox::LogArea area, const std::string& message) override;

 private:
  // The part of `data` the guard lets through; records a refusal.
  std::string Guarded(const std::string& data);

  // Whether gloox may read `tag` after what the stream state made of it.
  bool Admits(gloox::Tag* tag);
  // A SCRAM challenge that asks for more work than a sign-in may do.
  bool AsksTooMuch(const gloox::Tag& tag);
  // Notes why the secure connection failed, once per connection.
  void NoteRefusal(TlsRefusal refusal);
  // Ends the connection with `reason` and the sign-in with `result`.
  void RefuseSignIn(gloox::ConnectionError reason, XmppAuthResult result);

  XmppTls* tls_;  // owned by gloox::ClientBase
  // The user's own address: the one the server must bind.
  const std::string own_address_;
  StreamState stream_;
  // Why the secure connection was refused; told to the owner with the disconnect.
  TlsRefusal tls_refusal_ = TlsRefusal::kNone;
  // Why the sign-in itself was refused, likewise.
  std::optional<XmppAuthResult> sign_in_refusal_;
  StanzaGuard guard_;
  XmlLineEnds line_ends_;
  std::vector<StanzaGuard::Skip> skipped_;
  // Why the stream was refused; onDisconnect reports it in place of the
  // user's own disconnect that closes the connection.
  std::optional<gloox::ConnectionError> refusal_;
  // The connection was ended, for what it read or otherwise: the rest of
  // what came with it is not read.
  bool unread_rest_ = false;
  // The service ended the bound stream because another connection took
  // this address (a "conflict" stream error).
  bool replaced_ = false;
  std::weak_ptr<XmppClient> owner_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_ENGINE_CLIENT_H_
