#ifndef BRIXO_CORE_XMPP_XMPP_CLIENT_H_
#define BRIXO_CORE_XMPP_XMPP_CLIENT_H_

#include <gloox/connectionlistener.h>
#include <gloox/loghandler.h>
#include <gloox/taghandler.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/chat/conversation.h"
#include "core/user/user.h"
#include "core/utils/listener_list.h"
#include "core/xmpp/auth_result.h"
#include "core/xmpp/connection_state.h"
#include "core/xmpp/outgoing_sends.h"
#include "core/xmpp/reconnect_backoff.h"

namespace brixo {

class ConnectionStateHandler;
class Director;
class EngineClient;
class Message;
class MessageHandler;
class NumUnreadHandler;
class Token;
class UserStatusHandler;
class XmppEngine;

// The process-wide real-time connection: sign-in, acknowledged sends,
// presence, keep-alive pings and reconnects. Everything that touches the
// connection runs on the client's engine thread; completions run on the main
// queue; listeners are called on the engine thread (or the main queue for a
// send that timed out). A replaced client is retired: nothing it was waiting
// for completes any more and no listener hears from it.
class XmppClient : public gloox::ConnectionListener,
                   public gloox::LogHandler,
                   public gloox::TagHandler,
                   public std::enable_shared_from_this<XmppClient> {
 public:
  using ConnectionState = brixo::ConnectionState;
  static constexpr ConnectionState kConnected = ConnectionState::kConnected;
  static constexpr ConnectionState kConnecting = ConnectionState::kConnecting;
  static constexpr ConnectionState kDisconnected = ConnectionState::kDisconnected;
  using AuthResult = XmppAuthResult;
  static constexpr AuthResult kSignedIn = AuthResult::kSignedIn;
  static constexpr AuthResult kTimedOut = AuthResult::kTimedOut;
  // The last connection error.
  enum ConnectionError : int32_t {
    kErrorNone = -1,
    kErrorClosed = 0,
    kErrorOutOfTickets = 1,
    kErrorPingFailed = 2,
    // The service gave the session to another connection of the same address.
    kErrorReplaced = 3,
  };

  using SignInCompletion = std::function<void(bool ok, AuthResult result)>;
  using RequestCompletion = std::function<void(bool ok)>;
  using SendCompletion = std::function<void(bool ok, std::unique_ptr<Message> message)>;

  XmppClient() = default;
  ~XmppClient() override;
  XmppClient(const XmppClient&) = delete;
  XmppClient& operator=(const XmppClient&) = delete;

  // The installed client; null before the first session.
  static std::shared_ptr<XmppClient> SharedClient();
  // Retires the installed client and installs `client`; installing the
  // installed client again changes nothing.
  static void ResetSharedClient(std::shared_ptr<XmppClient> client);

  // Must be called on a client held by a std::shared_ptr.
  void Init(const Token& token, const std::string& resource, unsigned int timeout_seconds,
            bool auto_reconnect);
  void Init(const std::string& jid, const std::string& password, const std::string& resource);
  // The session whose cache keeps what arrives; before it is given, or once
  // it is gone, nothing is stored.
  void SetStore(std::weak_ptr<Director> store) { store_ = std::move(store); }

  // Each completion runs exactly once, on the main queue: a second request
  // of a kind while one is pending completes the earlier one with false, and
  // retiring the client completes every pending one with false.
  void SignIn(SignInCompletion completion);
  // Asks the engine thread to connect.
  void Connect();
  void Disconnect(RequestCompletion completion);
  void Reconnect(SignInCompletion completion);
  // Acknowledged by the server's copy of the stanza; its life is told in
  // core/xmpp/outgoing_sends.h. A send of an id that is still pending fails
  // at once and leaves the pending one as it is. While no connection is up
  // the stanza is held and goes once one is, however long that takes; the
  // time-out counts from its write.
  // `to` is where the stanza goes: the channel, or the peer of a chat. A
  // send not `awaited` (an earlier session's) has nobody on screen waiting
  // for it: listeners hear of its acknowledgement as of a late one.
  void SendTextMessage(const std::string& stanza, const Conversation& to,
                       const std::string& client_message_id, SendCompletion completion,
                       bool awaited = true);
  void SendPresenceByStatus(User::Status status, RequestCompletion completion);
  // The cache marked a send not `awaited` failed: listeners hear of its row.
  void NotifyHeldSendFailure(const Message& failed);

  // Listeners stay owned by the caller. Once Remove... returns, the listener
  // is not being called on another thread and will not be called again, also
  // when a listener removes itself or another one while being called.
  void AddMessageHandler(MessageHandler* handler);
  void RemoveMessageHandler(MessageHandler* handler);
  void AddNumUnreadChangeHandler(NumUnreadHandler* handler);
  void RemoveNumUnreadChangeHandler(NumUnreadHandler* handler);
  void AddUserStatusHandler(UserStatusHandler* handler);
  void RemoveUserStatusHandler(UserStatusHandler* handler);
  void AddConnectionStateHandler(ConnectionStateHandler* handler);
  void RemoveConnectionStateHandler(ConnectionStateHandler* handler);

  // Keep-alive and reconnect decisions; they act on the engine thread.
  void StartCheckReachabilityToServer();
  void SendPingToServer(RequestCompletion completion);
  void CheckPingToServerSuccess(const std::string& ping_id);
  void MaybeAttemptReconnect();
  void CheckSendingMessageSuccessInExpectedInterval(const std::string& client_message_id);

  // The unread pair of a conversation, kept in MemoryCache; with `notify` the
  // unread listeners hear of it.
  void SetNumUnread(const std::string& channel_id, uint32_t shown, uint32_t all, bool notify);
  // Packed as (all << 32) + shown.
  uint64_t NumUnreadInChannelFromMemCache(const std::string& channel_id) const;
  uint64_t CountNumUnread() const;
  std::string FirstChannelHasUnreadMessage() const;

  // Post the call of the completion with its values to the main queue: an
  // "EventDispatchThread" in a name means the main queue, whichever thread
  // runs it.
  static void HandleSignInCallbackInEventDispatchThread(SignInCompletion completion, bool ok,
                                                        AuthResult result);
  static void HandleXmppRequestCallbackInEventDispatchThread(RequestCompletion completion, bool ok);
  static void HandleSendTextMessageCallbackInEventDispatchThread(SendCompletion completion, bool ok,
                                                                 std::unique_ptr<Message> message);

  // One of "x1." .. "x3." + the XMPP domain, fixed by Init.
  std::string host() const { return host_; }
  const std::string& jid() const { return jid_; }
  const std::string& resource() const { return resource_; }
  ConnectionState state() const { return state_; }
  ConnectionError error() const { return error_; }

  // Called by the engine on its thread.
  void handleLog(gloox::LogLevel level, gloox::LogArea area, const std::string& message) override;
  bool onTLSConnect(const gloox::CertInfo& info) override;
  void onConnect() override;
  // The engine's connect: onConnect, then the held sends are written.
  void Connected(EngineClient& engine);
  void onDisconnect(gloox::ConnectionError reason) override;
  void handleTag(gloox::Tag* tag) override;
  // Comes just before onDisconnect when the service closed the stream as
  // replaced by another connection.
  void SessionReplaced();
  // Comes just before onDisconnect when the secure connection or the
  // sign-in on it was refused.
  void SignInRefused(AuthResult result);

  // Time-out of sign-in, disconnect, presence and the final acknowledgement
  // (from the write of the stanza).
  std::atomic<uint32_t> timeoutSeconds{0};
  // First acknowledgement check (from the write) and the wait for a ping reply.
  std::atomic<uint32_t> ackIntervalSeconds{10};
  // Every wait of the client (time-outs, checks, keep-alive, reconnect waits
  // and back-off) is this many times as long, from the settings at Init:
  // tests shrink it to run an outage longer than a time-out in seconds.
  std::atomic<double> timeScale{1.0};
  std::atomic<bool> autoReconnect{true};
  // Wait before deciding again while the engine is still connecting.
  std::atomic<uint32_t> reconnectWaitSeconds{30};
  std::atomic<uint32_t> keepAliveSeconds{20};
  std::atomic<uint32_t> maxTickets{3};
  std::atomic<uint32_t> ticketsLeft{3};
  // Once the tickets are spent, a lost connection of a signed-in client is
  // tried again after waits that start here and double up to the longest.
  std::atomic<uint32_t> reconnectBackoffFirstMilliseconds{1000};
  std::atomic<uint32_t> reconnectBackoffLongestMilliseconds{60000};

 private:
  // A request that waits for one answer or its time-out.
  template <typename Completion>
  struct PendingRequest {
    bool pending = false;
    uint64_t serial = 0;
    Completion completion;
  };
  // Matches whichever request is pending.
  static constexpr uint64_t kAnySerial = 0;

  // Makes `completion` the pending one; an earlier one still pending fails.
  template <typename Completion>
  uint64_t Begin(PendingRequest<Completion>& request, Completion completion);
  static void Fail(SignInCompletion completion);
  static void Fail(RequestCompletion completion);
  // The completion when the request is pending under `serial`; it ends then.
  template <typename Completion>
  Completion Finish(PendingRequest<Completion>& request, uint64_t serial);

  // Runs `action` on the main queue after `seconds` unless the client is gone
  // or retired.
  void AfterOnMainQueue(uint32_t seconds, std::function<void(XmppClient&)> action);
  // Runs `action` on the engine thread, now or after `seconds`, likewise.
  void OnEngine(std::function<void(XmppClient&, EngineClient&)> action, uint32_t seconds = 0);
  void OnEngineAfter(std::chrono::milliseconds delay,
                     std::function<void(XmppClient&, EngineClient&)> action);
  // `wait` times timeScale, at least 1 ms.
  std::chrono::milliseconds ScaledWait(std::chrono::milliseconds wait) const;
  void SendRaw(const std::string& xml);
  void Retire();

  void SendTimedOut(const std::string& client_message_id, uint64_t serial);
  std::vector<RequestCompletion> TakePing(const std::string& ping_id);

  void KeepAliveTick();
  RequestCompletion KeepAliveAttempt(int attempt, uint64_t connection);
  void KeepAliveAnswered(int attempt, uint64_t connection, bool ok);
  void KeepAliveFailed(uint64_t connection);
  void DecideReconnect(EngineClient& engine);
  // Renews `connection` unless it has already ended.
  void RenewConnection(EngineClient& engine, uint64_t connection);
  void StartReconnect(EngineClient& engine);
  void UseTicket();
  // On the engine thread: the cache learns they are written, then their
  // bytes go, then their checks and time-outs start.
  void WriteSends(EngineClient& engine, const std::vector<OutgoingSends::Written>& sends);
  // What a send's time-out and failure tell: the completion, then the listeners.
  void EndFailedSend(const std::string& client_message_id, SendCompletion completion);
  // On the engine thread: the connection is gone. Pending sends fail, the
  // listeners hear of it once per loss, and the back-off takes over.
  void ConnectionLost(ConnectionError error);
  // On the engine thread, at every connect and disconnect.
  void NextConnection();
  void NotifyLost();
  void FailPendingSends();
  void ScheduleBackoffReconnect();
  void BackoffAttempt(EngineClient& engine);
  void CheckRecovery();

  void HandleMessageTag(const gloox::Tag& stanza);
  // True when `message` is the server's copy of a pending send.
  bool AcknowledgeSend(const Message& message);
  // True when `message` is the server's copy of a send of ours that already
  // failed: its row becomes the server's copy.
  bool AcknowledgeLateEcho(const Message& message);
  bool IsOwnEcho(const Message& message) const;
  // Listeners, then the cache, then the unread pair.
  void DispatchReceivedMessage(const Message& message);
  void RaiseNumUnread(const std::string& channel_id, uint64_t pair, bool shown);
  void HandlePresenceTag(const gloox::Tag& stanza);
  void HandleIqTag(const gloox::Tag& stanza);
  void NotifyConnectionState(ConnectionState state);

  std::map<std::string, std::vector<RequestCompletion>> pending_pings_;
  std::mutex ping_mutex_;
  std::shared_ptr<XmppEngine> engine_;
  std::mutex request_mutex_;
  PendingRequest<SignInCompletion> sign_in_;
  PendingRequest<RequestCompletion> disconnect_;
  PendingRequest<RequestCompletion> presence_;
  std::atomic<uint64_t> next_serial_{1};
  ListenerList<MessageHandler*> message_handlers_;
  ListenerList<NumUnreadHandler*> unread_handlers_;
  ListenerList<UserStatusHandler*> status_handlers_;
  ListenerList<ConnectionStateHandler*> connection_handlers_;
  OutgoingSends sends_;
  std::string jid_;
  std::string uid_;
  std::string resource_;
  std::weak_ptr<Director> store_;
  std::string host_;
  std::atomic<ConnectionState> state_{kDisconnected};
  std::atomic<ConnectionError> error_{kErrorNone};
  std::atomic<bool> keep_alive_started_{false};
  // Signed in and not asked to disconnect: a lost connection is restored.
  std::atomic<bool> stay_connected_{false};
  // The listeners were told the connection is lost and not yet told of its return.
  std::atomic<bool> lost_{false};
  // Moves at every connect and disconnect: a ping's verdict holds only for
  // the connection it was sent on.
  std::atomic<uint64_t> connection_{0};
  // Engine thread only.
  bool keep_alive_round_ = false;
  ReconnectBackoff backoff_;
  bool backoff_scheduled_ = false;
  // The connection that is ending was replaced by another one.
  bool replaced_ = false;
  // Why the connection that is ending was refused, if it was.
  std::optional<AuthResult> refusal_;
  // The session went to another sign-in of the same user, which would take
  // the address back at once: nothing reconnects by itself until a sign-in
  // or a reconnect is asked for.
  std::atomic<bool> yielded_{false};
  std::atomic<bool> retired_{false};
};

}  // namespace brixo

#endif  // BRIXO_CORE_XMPP_XMPP_CLIENT_H_
