/*
 * Runs one user's XMPP session over an engine that owns the connection: it signs in, sends
 * messages and presence, hands received stanzas to listeners and brings a lost connection back.
 * Work on the connection is posted to the engine through OnEngine, while time-outs wait on the
 * main queue; both hold the client weakly and skip it once it is retired. A request keeps its
 * completion in a slot under a serial, and whoever takes it out first, answer, time-out, newer
 * request or retirement, is the one that calls it. Init has to come before any request, because
 * OnEngine drops its action while there is no engine. Connects and disconnects raise connection_,
 * so a ping's verdict on an earlier connection can be told apart and ignored.
 */
#include "core/xmpp/xmpp_client.h"

#include <gloox/jid.h>
#include <gloox/presence.h>
#include <gloox/tag.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <random>
#include <utility>

#include "core/chat/chat_manager.h"
#include "core/chat/message.h"
#include "core/chat/row_kind.h"
#include "core/director/director.h"
#include "core/user/token.h"
#include "core/utils/clock.h"
#include "core/utils/commons.h"
#include "core/utils/log.h"
#include "core/utils/main_queue.h"
#include "core/utils/service_config.h"
#include "core/xmpp/connection_state_handler.h"
#include "core/xmpp/engine_client.h"
#include "core/xmpp/memory_cache.h"
#include "core/xmpp/message_handler.h"
#include "core/xmpp/num_unread_handler.h"
#include "core/xmpp/ping.h"
#include "core/xmpp/pong.h"
#include "core/xmpp/presence.h"
#include "core/xmpp/sasl_log_filter.h"
#include "core/xmpp/user_status_handler.h"
#include "core/xmpp/xmpp_engine.h"

namespace brixo {
namespace {

// Used only to ask the service config for a target; when the config names none, the engine gets
// the host with -1 in place of this port.
constexpr int kXmppPort = 5222;
// Pings in a keep-alive round that must go unanswered, one after another, before the connection is
// given up.
constexpr int kKeepAliveAttempts = 3;
// The current second is appended to this, and the result is the key under which a ping's
// completions wait in pending_pings_.
constexpr char kPingIdPrefix[] = "ping_to_server_";

// A function-local static is built at its first use, and C++ makes that safe between threads, so
// the slot can be reached at any point of start-up.
std::mutex& ClientSlotMutex() {
  static std::mutex mutex;
  return mutex;
}

// Gives out a reference, not a copy: a caller holds ClientSlotMutex for as long as it reads or
// swaps the slot.
std::shared_ptr<XmppClient>& ClientSlot() {
  static std::shared_ptr<XmppClient> slot;
  return slot;
}

// One of the three numbered hosts of the service domain.
std::string RandomHost() {
  // Both ends of the range count, so a draw of 2 gives "x2." and then the domain. Init draws once
  // and the client's reconnects stay with that host.
  std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int> number(1, 3);
  return "x" + std::to_string(number(generator)) + "." + XMPP_DOMAIN();
}

// Into the current session's cache; a failure is logged and the dispatch
// goes on. The acknowledgement of one of our sends replaces its local copy.
void SaveReceivedMessage(const std::weak_ptr<Director>& store, const Message& message,
                         bool acknowledgement) {
  // Held while the receive thread writes, so the session cannot go away under it.
  const std::shared_ptr<Director> director = store.lock();
  // Null when the session is gone or has no chat manager; the message then counts as not saved,
  // which is only logged.
  ChatManager* chat = director ? director->chat_manager() : nullptr;
  const bool saved =
      chat != nullptr && (acknowledgement ? chat->SaveAcknowledgedMessage(message)
                                          : chat->SaveMessageToCache(message, message.createdAt));
  if (!saved) log_error("Received message not saved");
}

// Where the server's copy of our send went: a groupchat comes from its
// channel, our own chat still goes to the peer.
Conversation ConversationOfEcho(const Message& echo) {
  if (echo.stanzaType == Message::kStanzaGroupchat) return {ChannelType::kChannel, echo.fromID};
  if (echo.stanzaType == Message::kStanzaChat) return {ChannelType::kIM, echo.toID};
  return {};
}

// ctime_r needs 26 bytes at most for a four-digit year, and its text ends with a newline of its
// own. A time it cannot convert gives an empty string.
std::string TimeText(int seconds) {
  const time_t time = seconds;
  char text[32] = {};
  if (!ctime_r(&time, text)) return std::string();
  return text;
}

}  // namespace

// Answers callers still waiting on a client that was dropped without being replaced in the slot.
// After an earlier Retire the slots it emptied yield nothing, so no request is answered twice.
XmppClient::~XmppClient() { Retire(); }

// The returned copy keeps the client alive even if another takes the slot a moment later; the
// holder may then have a retired client, whose posted work no longer runs.
std::shared_ptr<XmppClient> XmppClient::SharedClient() {
  std::lock_guard lock(ClientSlotMutex());
  return ClientSlot();
}

// Retire runs after the slot's mutex is released: it stops an engine and answers callers, and code
// reached from there that asked for SharedClient() would otherwise block on a lock its own thread
// holds.
void XmppClient::ResetSharedClient(std::shared_ptr<XmppClient> client) {
  std::shared_ptr<XmppClient> previous;
  {
    std::lock_guard lock(ClientSlotMutex());
    // Setting the client that is already current must change nothing; going on would retire it and
    // leave it in the slot.
    if (ClientSlot() == client) return;
    previous = std::exchange(ClientSlot(), std::move(client));
  }
  if (previous) previous->Retire();
}

void XmppClient::Init(const Token& token, const std::string& resource, unsigned int timeout_seconds,
                      bool auto_reconnect) {
  // The time-out and the reconnect choice are stored before the other Init starts the engine, so
  // that whatever the engine sets off already finds them.
  timeoutSeconds = timeout_seconds;
  autoReconnect = auto_reconnect;
  Init(token.XmppUsername(), token.im_token(), resource);
}

// The client must already be owned by a shared_ptr: with weak_from_this() empty, neither the
// engine nor the posted work could find its way back to it.
void XmppClient::Init(const std::string& jid, const std::string& password,
                      const std::string& resource) {
  jid_ = jid;
  // For "u42@example" this keeps "u42". Without an "@", find gives npos and substr keeps the whole
  // string. The result is compared with the uid of received messages and presences to recognise
  // the user's own.
  uid_ = jid.substr(0, jid.find('@'));
  resource_ = resource;
  host_ = RandomHost();

  gloox::JID address(jid);
  address.setResource(resource);
  auto client = std::make_unique<EngineClient>(address, password, host_, weak_from_this());
  const std::shared_ptr<const ServiceConfig> config = ServiceConfig::Current();
  if (const auto target = config->ConnectTarget(host_, kXmppPort)) {
    client->SetTarget(target->host, target->port);
  } else {
    client->SetTarget(host_, -1);
  }
  timeScale = config->chat_time_scale();
  // A second Init replaces the engine: the earlier one is told to stop before the next starts, so
  // the two are not left serving this client side by side.
  if (engine_) engine_->Stop();
  engine_ = XmppEngine::Start(std::move(client));
}

// --- Requests

void XmppClient::SignIn(SignInCompletion completion) {
  // A sign-in asked for by the user lifts the bar that a replaced session puts on reconnecting,
  // and starts with a full set of tickets.
  yielded_ = false;
  ticketsLeft = maxTickets.load();
  const uint64_t serial = Begin(sign_in_, std::move(completion));
  Connect();
  AfterOnMainQueue(timeoutSeconds, [serial](XmppClient& client) {
    // The serial ties this timer to its own request. If sign-in 7 was replaced by sign-in 8, the
    // timer of 7 finds serial 8 in the slot, gets an empty completion and leaves the newer sign-in
    // alone.
    SignInCompletion timed_out = client.Finish(client.sign_in_, serial);
    if (!timed_out) return;
    HandleSignInCallbackInEventDispatchThread(std::move(timed_out), false, kTimedOut);
    // No sign-in work goes on once its sign-in has ended.
    client.OnEngine([](XmppClient& ended, EngineClient& engine) {
      // Checked on the engine and not when the timer fired, since the connect may have come
      // through in between; a connection that is up is then kept.
      if (ended.state_ != kConnected) engine.Abandon();
    });
  });
}

void XmppClient::Connect() {
  OnEngine([](XmppClient&, EngineClient& engine) { engine.Open(); });
}

void XmppClient::Disconnect(RequestCompletion completion) {
  // Cleared before anything is posted, so a backoff attempt already waiting finds it false and
  // does not reopen the connection. It is set again when a connect completes a sign-in.
  stay_connected_ = false;
  const uint64_t serial = Begin(disconnect_, std::move(completion));
  OnEngine([serial](XmppClient& client, EngineClient& engine) {
    // A closed engine reports no disconnect: the request fails at once, as
    // it would at its time-out, and a reconnect does not wait for that.
    if (engine.state() != gloox::StateDisconnected) return engine.disconnect();
    if (RequestCompletion closed = client.Finish(client.disconnect_, serial)) {
      HandleXmppRequestCallbackInEventDispatchThread(std::move(closed), false);
    }
  });
  // Answers for a close that was started but not reported in time. If onDisconnect came first, the
  // slot is empty and nothing happens.
  AfterOnMainQueue(timeoutSeconds, [serial](XmppClient& client) {
    if (RequestCompletion timed_out = client.Finish(client.disconnect_, serial)) {
      HandleXmppRequestCallbackInEventDispatchThread(std::move(timed_out), false);
    }
  });
}

// The sign-in starts only from the disconnect's completion, and whatever its result: a close that
// failed or timed out does not hold it back. The lambda is mutable because it moves the caller's
// completion on.
void XmppClient::Reconnect(SignInCompletion completion) {
  std::weak_ptr<XmppClient> weak = weak_from_this();
  Disconnect([weak, completion = std::move(completion)](bool) mutable {
    const std::shared_ptr<XmppClient> client = weak.lock();
    // Already on the main queue: a client retired meanwhile answers here.
    if (!client || client->retired_) return completion(false, kTimedOut);
    client->SignIn(std::move(completion));
  });
}

// The send is registered in sends_ before the engine is asked to write it. With no connection up
// the command below returns, and the send stays held until Connected() writes it. Its time-out
// starts in WriteSends, so waiting for a connection does not use it up.
void XmppClient::SendTextMessage(const std::string& stanza, const Conversation& to,
                                 const std::string& client_message_id, SendCompletion completion,
                                 bool awaited) {
  OutgoingSends::Send send{client_message_id,     stanza,         to,
                           std::move(completion), next_serial_++, awaited};
  // Add leaves a refused send as it was.
  if (!sends_.Add(std::move(send))) {
    HandleSendTextMessageCallbackInEventDispatchThread(std::move(send.completion), false, nullptr);
    return;
  }
  OnEngine([client_message_id](XmppClient& client, EngineClient& engine) {
    // Read on the engine, where connects and disconnects are handled, so the answer still holds
    // when the write follows.
    if (client.state_ != kConnected) return;
    client.WriteSends(engine, client.sends_.WriteOne(client_message_id));
  });
}

// Success is not the write itself but the user's own presence coming back from the server, which
// HandlePresenceTag sees.
void XmppClient::SendPresenceByStatus(User::Status status, RequestCompletion completion) {
  const uint64_t serial = Begin(presence_, std::move(completion));
  // A one-off stanza: gloox would replay its own presence at every reconnect.
  OnEngine([status](XmppClient&, EngineClient& engine) {
    // The empty JID addresses the presence to nobody in particular, and 5 is its priority.
    engine.send(gloox::Presence(Presence::TypeFor(status), gloox::JID(), "", 5));
  });
  AfterOnMainQueue(timeoutSeconds, [serial](XmppClient& client) {
    RequestCompletion timed_out = client.Finish(client.presence_, serial);
    if (!timed_out) return;
    HandleXmppRequestCallbackInEventDispatchThread(std::move(timed_out), false);
    // A presence that never came back suggests a dead connection, so the state of the engine is
    // looked into and, if it claims to be connected, tested with a ping.
    if (client.autoReconnect) client.MaybeAttemptReconnect();
  });
}

void XmppClient::NotifyHeldSendFailure(const Message& failed) {
  message_handlers_.ForEach(
      [&](MessageHandler& handler) { handler.HandleHeldSendFailure(failed); });
}

// The serial goes along with the id so that the timer of one try can be told from a later try
// under the same id.
void XmppClient::SendTimedOut(const std::string& client_message_id, uint64_t serial) {
  if (SendCompletion completion = sends_.TimeOut(client_message_id, serial)) {
    EndFailedSend(client_message_id, std::move(completion));
  }
}

// Outside the sends' lock: a listener may send again.
void XmppClient::EndFailedSend(const std::string& client_message_id, SendCompletion completion) {
  HandleSendTextMessageCallbackInEventDispatchThread(std::move(completion), false, nullptr);
  message_handlers_.ForEach(
      [&](MessageHandler& handler) { handler.HandleMessageFailure(client_message_id); });
}

// There is one slot per kind of request, so a new request ends the one before it as failed. The
// serial returned is what the request's own time-out later hands to Finish.
template <typename Completion>
uint64_t XmppClient::Begin(PendingRequest<Completion>& request, Completion completion) {
  // Moved out under the lock but failed after it is released, so that nothing the failure leads to
  // runs with request_mutex_ held.
  Completion earlier;
  uint64_t serial = 0;
  {
    std::lock_guard lock(request_mutex_);
    if (request.pending) earlier = std::move(request.completion);
    request.pending = true;
    request.serial = serial = next_serial_++;
    request.completion = std::move(completion);
  }
  if (earlier) Fail(std::move(earlier));
  return serial;
}

// The two overloads let Begin and Retire end either kind of completion by its type alone. A
// sign-in that was replaced or retired is reported with the same result as one that timed out.
void XmppClient::Fail(SignInCompletion completion) {
  HandleSignInCallbackInEventDispatchThread(std::move(completion), false, kTimedOut);
}

void XmppClient::Fail(RequestCompletion completion) {
  HandleXmppRequestCallbackInEventDispatchThread(std::move(completion), false);
}

// The test and the removal happen under one lock, so when an answer and a time-out race, one gets
// the completion and the other an empty one. Server events pass kAnySerial because they carry no
// serial and answer whatever is waiting.
template <typename Completion>
Completion XmppClient::Finish(PendingRequest<Completion>& request, uint64_t serial) {
  std::lock_guard lock(request_mutex_);
  if (!request.pending || (serial != kAnySerial && serial != request.serial)) return Completion();
  request.pending = false;
  // The exchange leaves a truly empty function behind and frees what it captured; after a plain
  // move its content would be unspecified.
  return std::exchange(request.completion, Completion());
}

// --- Listeners

void XmppClient::AddMessageHandler(MessageHandler* handler) { message_handlers_.Add(handler); }

void XmppClient::RemoveMessageHandler(MessageHandler* handler) {
  message_handlers_.Remove(handler);
}

void XmppClient::AddNumUnreadChangeHandler(NumUnreadHandler* handler) {
  unread_handlers_.Add(handler);
}

void XmppClient::RemoveNumUnreadChangeHandler(NumUnreadHandler* handler) {
  unread_handlers_.Remove(handler);
}

void XmppClient::AddUserStatusHandler(UserStatusHandler* handler) { status_handlers_.Add(handler); }

void XmppClient::RemoveUserStatusHandler(UserStatusHandler* handler) {
  status_handlers_.Remove(handler);
}

void XmppClient::AddConnectionStateHandler(ConnectionStateHandler* handler) {
  connection_handlers_.Add(handler);
}

void XmppClient::RemoveConnectionStateHandler(ConnectionStateHandler* handler) {
  connection_handlers_.Remove(handler);
}

void XmppClient::NotifyConnectionState(ConnectionState state) {
  connection_handlers_.ForEach(
      [state](ConnectionStateHandler& handler) { handler.HandleConnectionStateChanged(state); });
}

// --- Keep-alive and reconnect

void XmppClient::StartCheckReachabilityToServer() {
  // One loop per client; a later sign-in keeps it.
  if (keep_alive_started_.exchange(true)) return;
  // The first tick comes a whole interval after the sign-in, and each tick then posts the next.
  OnEngine([](XmppClient& client, EngineClient&) { client.KeepAliveTick(); }, keepAliveSeconds);
}

// Runs on the engine. While disconnected it makes sure a backoff attempt is on its way, which
// changes nothing if one is already scheduled; otherwise it starts a round of pings.
void XmppClient::KeepAliveTick() {
  if (state_ == kDisconnected) {
    ScheduleBackoffReconnect();
  } else if (!keep_alive_round_) {
    // A round waits for up to three replies, which can outlast the interval:
    // a tick that finds one running leaves it to finish.
    keep_alive_round_ = true;
    SendPingToServer(KeepAliveAttempt(1, connection_));
  }
  // Posted whichever branch was taken, so the loop lives on through lost connections and ends when
  // the client is retired or its engine is stopped.
  OnEngine([](XmppClient& client, EngineClient&) { client.KeepAliveTick(); }, keepAliveSeconds);
}

// Makes the completion for one ping of a round. It carries the attempt's number and the connection
// being judged, since either answer, pong or silence, arrives later.
XmppClient::RequestCompletion XmppClient::KeepAliveAttempt(int attempt, uint64_t connection) {
  return [weak = weak_from_this(), attempt, connection](bool ok) {
    const std::shared_ptr<XmppClient> client = weak.lock();
    if (client && !client->retired_) client->KeepAliveAnswered(attempt, connection, ok);
  };
}

// With three attempts, silence on 1 sends ping 2 and silence on 2 sends ping 3; silence on 3 fails
// the test 3 < 3 and gives the connection up. One pong at any point ends the round as good.
void XmppClient::KeepAliveAnswered(int attempt, uint64_t connection, bool ok) {
  // The connection this round judged is gone; its end ended the round.
  if (connection != connection_) return;
  if (ok) {
    keep_alive_round_ = false;
    log("Reachability : Server is reachable");
  } else if (attempt < kKeepAliveAttempts) {
    SendPingToServer(KeepAliveAttempt(attempt + 1, connection));
  } else {
    keep_alive_round_ = false;
    KeepAliveFailed(connection);
  }
}

// Written sends are failed and listeners told even when automatic reconnecting is off; only the
// renewal depends on that setting.
void XmppClient::KeepAliveFailed(uint64_t connection) {
  error_ = kErrorPingFailed;
  FailPendingSends();
  NotifyLost();
  if (!autoReconnect) return;
  OnEngine([connection](XmppClient& client, EngineClient& engine) {
    client.RenewConnection(engine, connection);
  });
}

// The completion hears true from HandleIqTag when a pong with this id comes, or false from the
// check posted below. Both take it through TakePing, so it is called once.
void XmppClient::SendPingToServer(RequestCompletion completion) {
  log("Send ping to server");
  const std::string id = kPingIdPrefix + std::to_string(Clock::NowSeconds());
  // The completion is stored before the ping is posted, so a reply cannot arrive with nobody
  // registered for it.
  std::lock_guard lock(ping_mutex_);
  // A second ping in the same second shares the first one's answer.
  pending_pings_[id].push_back(std::move(completion));
  SendRaw(Ping(jid_ + "/" + resource_, "", id).ToXmppXml());
  OnEngine([id](XmppClient& client, EngineClient&) { client.CheckPingToServerSuccess(id); },
           ackIntervalSeconds);
}

// A pong that came in time has already emptied the entry, and the loop then has nothing to call.
void XmppClient::CheckPingToServerSuccess(const std::string& ping_id) {
  for (RequestCompletion& completion : TakePing(ping_id)) completion(false);
}

// Hands the completions out so that they run without ping_mutex_. A failed keep-alive attempt
// sends the next ping from inside its completion, and that locks the same non-recursive mutex
// again.
std::vector<XmppClient::RequestCompletion> XmppClient::TakePing(const std::string& ping_id) {
  std::lock_guard lock(ping_mutex_);
  const auto found = pending_pings_.find(ping_id);
  if (found == pending_pings_.end()) return {};
  std::vector<RequestCompletion> completions = std::move(found->second);
  pending_pings_.erase(found);
  return completions;
}

void XmppClient::MaybeAttemptReconnect() {
  OnEngine([](XmppClient& client, EngineClient& engine) { client.DecideReconnect(engine); });
}

// A send still unacknowledged at this point does not fail yet: it only causes a look at the
// connection. Failing it is left to SendTimedOut or to the loss of the connection.
void XmppClient::CheckSendingMessageSuccessInExpectedInterval(
    const std::string& client_message_id) {
  if (sends_.IsPending(client_message_id) && autoReconnect) MaybeAttemptReconnect();
}

void XmppClient::DecideReconnect(EngineClient& engine) {
  // The session went to another sign-in: only the user brings it back.
  if (yielded_) return;
  log("XMPP Client MaybeAttemptReconnect with tickets : %u", ticketsLeft.load());
  // Tickets limit the reconnects tried at once from here; a sign-in, a connect or a pong refills
  // them. With none left the client falls back on the backoff, which goes on without any.
  if (ticketsLeft == 0) {
    error_ = kErrorOutOfTickets;
    NotifyLost();
    ScheduleBackoffReconnect();
    return;
  }
  // A closed engine is opened at once, one still connecting is looked at again later, and one that
  // claims to be connected is tested with a ping before anything is torn down.
  switch (engine.state()) {
    case gloox::StateDisconnected:
      StartReconnect(engine);
      break;
    case gloox::StateConnecting:
      OnEngine([](XmppClient& client, EngineClient& later) { client.DecideReconnect(later); },
               reconnectWaitSeconds);
      break;
    case gloox::StateConnected:
      SendPingToServer([weak = weak_from_this(), connection = connection_.load()](bool ok) {
        const std::shared_ptr<XmppClient> client = weak.lock();
        if (ok || !client) return;
        // The ping's completion has no engine at hand, so the renewal goes out as a new command.
        // The connection's number was taken when the ping was sent, and RenewConnection compares
        // it again.
        client->OnEngine([connection](XmppClient& renewing, EngineClient& later) {
          renewing.RenewConnection(later, connection);
        });
      });
      break;
  }
}

// A ping went unanswered: the connection is as good as lost. Only the first
// verdict on a connection renews it; a later one would drop the new
// connection on its way up.
void XmppClient::RenewConnection(EngineClient& engine, uint64_t connection) {
  if (connection != connection_ || yielded_) return;
  FailPendingSends();
  NotifyLost();
  engine.disconnect();
  StartReconnect(engine);
}

// Listeners hear kConnecting, but lost_ stays as it is: while it is set, an attempt that fails is
// not announced as another loss.
void XmppClient::StartReconnect(EngineClient& engine) {
  error_ = kErrorNone;
  NotifyConnectionState(kConnecting);
  UseTicket();
  engine.Open();
}

// Takes one ticket but stops at zero, where an unsigned subtraction would wrap to 4294967295. A
// failed exchange reloads the count into tickets, so a refill made meanwhile by another thread is
// kept: with 3 left it tries 2, and starts over if the 3 has changed.
void XmppClient::UseTicket() {
  uint32_t tickets = ticketsLeft.load();
  while (tickets > 0 && !ticketsLeft.compare_exchange_weak(tickets, tickets - 1)) {
  }
}

// A stanza goes out on a connection that is up, once: one given while none
// is up is held for the next connect, whichever road brings it. The cache
// learns of the write first: a process that ends after it fails the send
// rather than write it again.
void XmppClient::WriteSends(EngineClient& engine,
                            const std::vector<OutgoingSends::Written>& sends) {
  if (sends.empty()) return;
  // The ids are gathered first so that the cache is told of the whole batch in one call, ahead of
  // the first write.
  std::vector<std::string> ids;
  for (const OutgoingSends::Written& send : sends) ids.push_back(send.client_message_id);
  if (const std::shared_ptr<Director> director = store_.lock()) {
    if (ChatManager* chat = director->chat_manager()) chat->MarkSendsWritten(ids);
  }
  // Both clocks start at the write: after ackIntervalSeconds a send still pending has the
  // connection checked, and after timeoutSeconds it is failed under its serial.
  for (const OutgoingSends::Written& send : sends) {
    engine.SendRaw(send.stanza);
    OnEngine(
        [id = send.client_message_id](XmppClient& client, EngineClient&) {
          client.CheckSendingMessageSuccessInExpectedInterval(id);
        },
        ackIntervalSeconds);
    AfterOnMainQueue(timeoutSeconds, [id = send.client_message_id, serial = send.serial](
                                         XmppClient& client) { client.SendTimedOut(id, serial); });
  }
}

// The cause is stored before listeners are told, so it is already in place when they hear of the
// loss.
void XmppClient::ConnectionLost(ConnectionError error) {
  error_ = error;
  FailPendingSends();
  NotifyLost();
  ScheduleBackoffReconnect();
}

// Called at connects and disconnects alike. A ping sent on connection 4 that is judged after a
// disconnect (5) and a connect (6) no longer matches and is ignored. The round flag must be
// cleared here for the same reason: the ignored answer will not clear it, and KeepAliveTick would
// start no further round.
void XmppClient::NextConnection() {
  ++connection_;
  keep_alive_round_ = false;
}

// Several paths may report the same loss, such as a failed keep-alive and the renewal after it;
// the exchange lets only the first one through until lost_ is cleared again.
void XmppClient::NotifyLost() {
  if (!lost_.exchange(true)) NotifyConnectionState(kDisconnected);
}

// What was written on the lost connection may or may not have arrived: each
// such send fails once, and the user decides whether to send it again. What
// was held for want of a connection waits for the next one.
void XmppClient::FailPendingSends() {
  for (OutgoingSends::Send& send : sends_.FailWritten()) {
    EndFailedSend(send.client_message_id, std::move(send.completion));
  }
}

void XmppClient::ScheduleBackoffReconnect() {
  // The last test keeps a single attempt waiting, however many callers ask: the keep-alive tick, a
  // lost connection and spent tickets all end up here.
  if (!autoReconnect || !stay_connected_ || yielded_ || backoff_scheduled_) return;
  backoff_scheduled_ = true;
  const auto wait = backoff_.Next(std::chrono::milliseconds(reconnectBackoffFirstMilliseconds),
                                  std::chrono::milliseconds(reconnectBackoffLongestMilliseconds));
  log("XMPP reconnect in %lld ms", static_cast<long long>(wait.count()));
  OnEngineAfter(wait, [](XmppClient& client, EngineClient& engine) {
    // Cleared before the attempt, because the attempt may schedule the next one, which would be
    // refused while the flag is set.
    client.backoff_scheduled_ = false;
    client.BackoffAttempt(engine);
  });
}

void XmppClient::BackoffAttempt(EngineClient& engine) {
  // Tested again since the wait gave time for a Disconnect or for another sign-in to take the
  // session.
  if (!autoReconnect || !stay_connected_ || yielded_) return;
  switch (engine.state()) {
    case gloox::StateDisconnected:
      StartReconnect(engine);
      // A connect that fails at once may not be reported.
      if (engine.state() == gloox::StateDisconnected) ScheduleBackoffReconnect();
      break;
    case gloox::StateConnecting:
      ScheduleBackoffReconnect();
      break;
    case gloox::StateConnected:
      CheckRecovery();
      break;
  }
}

// Connected while the listeners think the connection lost: a ping decides.
void XmppClient::CheckRecovery() {
  if (!lost_) return;
  SendPingToServer([weak = weak_from_this(), connection = connection_.load()](bool ok) {
    const std::shared_ptr<XmppClient> client = weak.lock();
    if (!client || client->retired_) return;
    // Listeners can have been told of a loss that the engine never reported. A pong then restores
    // kConnected without a new connection, while silence renews the connection.
    client->OnEngine([ok, connection](XmppClient& checked, EngineClient& engine) {
      if (!ok) return checked.RenewConnection(engine, connection);
      checked.backoff_.Reset();
      checked.error_ = kErrorNone;
      // If a connect has cleared lost_ in the meantime, the listeners have already been told and
      // are not told again.
      if (checked.lost_.exchange(false)) checked.NotifyConnectionState(kConnected);
    });
  });
}

// --- Engine events

void XmppClient::handleLog(gloox::LogLevel, gloox::LogArea, const std::string& message) {
  // gloox logs the stream's XML, which during sign-in holds the SASL exchange, so the filter runs
  // before anything reaches the log.
  log("XMPP client log : %s", WithoutSaslPayloads(message).c_str());
}

bool XmppClient::onTLSConnect(const gloox::CertInfo& info) {
  log("status: %d\nissuer: %s\npeer: %s\nprotocol: %s\nmac: %s\ncipher: %s\ncompression: "
      "%s\nfrom: %s\nto: %s\n",
      info.status, info.issuer.c_str(), info.server.c_str(), info.protocol.c_str(),
      info.mac.c_str(), info.cipher.c_str(), info.compression.c_str(),
      TimeText(info.date_from).c_str(), TimeText(info.date_to).c_str());
  // The status is a set of problem flags and CertOk is zero, so a single flag, expiry for example,
  // refuses the certificate. gloox gives up the connection when this returns false.
  return !retired_ && info.status == gloox::CertOk;
}

// Serves two cases. With a sign-in waiting, its completion carries the news and the keep-alive
// loop is started; without one this is a reconnect, and the listeners hear kConnected instead.
void XmppClient::onConnect() {
  if (retired_) return;
  log("XMPP server connected");
  NextConnection();
  ticketsLeft = maxTickets.load();
  state_ = kConnected;
  SignInCompletion completion = Finish(sign_in_, kAnySerial);
  yielded_ = false;
  backoff_.Reset();
  if (completion) {
    stay_connected_ = true;
    lost_ = false;
    StartCheckReachabilityToServer();
    HandleSignInCallbackInEventDispatchThread(std::move(completion), true, kSignedIn);
    return;
  }
  error_ = kErrorNone;
  lost_ = false;
  NotifyConnectionState(kConnected);
}

// Held sends go out only after onConnect has set the state and the connection's number, so their
// timers belong to the new connection. The state and retired_ are tested again because onConnect
// returns early for a retired client and calls listeners that may change things.
void XmppClient::Connected(EngineClient& engine) {
  onConnect();
  if (!retired_ && state_ == kConnected) WriteSends(engine, sends_.WriteHeld());
}

// The order decides who hears of the end: a refused sign-in is answered first, then a waiting
// Disconnect takes the event as its success, and only a close that nobody here asked for goes on
// to ConnectionLost.
void XmppClient::onDisconnect(gloox::ConnectionError reason) {
  if (retired_) return;
  log("XMPP server disconnected: %d\n", static_cast<int>(reason));
  NextConnection();
  state_ = kDisconnected;
  // Read and cleared in one step, ahead of the early returns, so the mark cannot carry over to the
  // next connection.
  const bool replaced = std::exchange(replaced_, false);
  // A refusal is final for this sign-in: no time-out can change it.
  if (const std::optional<AuthResult> refusal = std::exchange(refusal_, std::nullopt)) {
    if (SignInCompletion refused = Finish(sign_in_, kAnySerial)) {
      HandleSignInCallbackInEventDispatchThread(std::move(refused), false, *refusal);
    }
  }
  if (RequestCompletion completion = Finish(disconnect_, kAnySerial)) {
    HandleXmppRequestCallbackInEventDispatchThread(std::move(completion), true);
    return;
  }
  // A close asked for from this side is not a loss. RenewConnection, for one, opens the next
  // connection itself, and a backoff beside it would be a second attempt.
  if (reason == gloox::ConnUserDisconnected) return;
  // Set before ConnectionLost, whose ScheduleBackoffReconnect reads it and then leaves the session
  // with the other sign-in.
  yielded_ = replaced;
  // A yield is told whatever the listeners heard last, a reconnect's
  // "connecting" too: they offer to connect here.
  if (replaced) lost_ = false;
  ConnectionLost(replaced ? kErrorReplaced : kErrorClosed);
}

// Only notes the fact; onDisconnect acts on it once the stream has ended. SignInRefused works the
// same way with its result.
void XmppClient::SessionReplaced() {
  if (retired_) return;
  log("XMPP session replaced by another connection");
  replaced_ = true;
}

void XmppClient::SignInRefused(AuthResult result) {
  if (retired_) return;
  log_warning("XMPP sign-in refused: %d", static_cast<int>(result));
  refusal_ = result;
}

void XmppClient::handleTag(gloox::Tag* tag) {
  if (retired_) return;
  // Printing the stanza back to text costs as much as reading it.
  if (LogEnabled()) log("Recv %s", tag->xml().c_str());
  const std::string& name = tag->name();
  if (name == "message") {
    HandleMessageTag(*tag);
  } else if (name == "presence") {
    HandlePresenceTag(*tag);
  } else if (name == "iq") {
    HandleIqTag(*tag);
  }
}

void XmppClient::HandleMessageTag(const gloox::Tag& stanza) {
  Message message;
  if (!message.InitWithStanza(stanza)) return;
  // The order matters: a send still waiting is matched first, then a failed row in the cache. An
  // echo that fits neither goes on as an ordinary received message.
  if (IsOwnEcho(message) && (AcknowledgeSend(message) || AcknowledgeLateEcho(message))) return;
  DispatchReceivedMessage(message);
}

// The resource tells this client from the same user's other devices: what those send is dispatched
// as received. Without a client message id there would be nothing to match a send by.
bool XmppClient::IsOwnEcho(const Message& message) const {
  return message.uid == uid_ && message.clientID == resource_ && !message.clientMessageID.empty();
}

bool XmppClient::AcknowledgeSend(const Message& message) {
  // The server's copy replaces the sending copy in one transaction before the
  // completion is posted: a crash in between must not leave both or neither.
  // The database mutex comes second to the sends' mutex.
  std::optional<OutgoingSends::Send> send =
      sends_.Acknowledge(message.clientMessageID, ConversationOfEcho(message),
                         [&] { SaveReceivedMessage(store_, message, true); });
  if (!send) return false;
  // The completion is posted and may run after this message is gone, so it gets a copy of its own.
  HandleSendTextMessageCallbackInEventDispatchThread(std::move(send->completion), true,
                                                     message.Clone());
  if (!send->awaited) {
    message_handlers_.ForEach(
        [&](MessageHandler& handler) { handler.HandleLateAcknowledgement(message); });
  }
  return true;
}

// The echo of a send that failed (its time-out passed, its connection was
// lost, or the process ended) whenever it comes: the message did arrive, so
// its row becomes the server's copy, one row, and listeners hear of that in
// place of a new message.
bool XmppClient::AcknowledgeLateEcho(const Message& message) {
  const std::shared_ptr<Director> director = store_.lock();
  ChatManager* chat = director ? director->chat_manager() : nullptr;
  if (chat == nullptr || !chat->ReplaceFailedCopy(message)) return false;
  message_handlers_.ForEach(
      [&](MessageHandler& handler) { handler.HandleLateAcknowledgement(message); });
  return true;
}

// --- Received messages and the unread pair

void XmppClient::DispatchReceivedMessage(const Message& message) {
  // Every message that parsed and was not taken as an echo reaches HandleMessage. Feed messages
  // and errors stop short of the cache and the unread counts.
  message_handlers_.ForEach([&](MessageHandler& handler) { handler.HandleMessage(message); });
  if (message.IsFeedMessage()) {
    message_handlers_.ForEach([&](MessageHandler& handler) { handler.HandleFeedMessage(message); });
    return;
  }
  if (message.IsErrorMessage()) return;
  // Saved before the direct and channel handlers run, so a listener that turns to the cache can
  // already find the message there.
  SaveReceivedMessage(store_, message, false);
  const std::string channel_id = message.ChannelID();
  const uint64_t pair = MemoryCache::SharedCache()->NumUnread(channel_id);
  const bool counted = CountsAsUnread(message, uid_);
  if (message.IsToIM()) {
    message_handlers_.ForEach(
        [&](MessageHandler& handler) { handler.HandleDirectMessage(message); });
    if (counted) RaiseNumUnread(channel_id, pair, true);
  } else if (message.IsToChannel()) {
    message_handlers_.ForEach(
        [&](MessageHandler& handler) { handler.HandleChannelMessage(message); });
    // A channel message raises the shown count only when it mentions the user, while a direct
    // message always does; the count of all goes up in both cases.
    if (counted) RaiseNumUnread(channel_id, pair, message.IsMentionedMe());
  }
}

// The pair packs the shown count in its low 32 bits and the count of all in its high 32. With 2
// shown and 5 in all, a channel message without a mention gives 2 and 6, one with a mention 3 and
// 6.
void XmppClient::RaiseNumUnread(const std::string& channel_id, uint64_t pair, bool shown) {
  const auto shown_count = static_cast<uint32_t>(pair & 0xffffffffu);
  const auto all_count = static_cast<uint32_t>(pair >> 32);
  SetNumUnread(channel_id, shown ? shown_count + 1 : shown_count, all_count + 1, true);
}

void XmppClient::SetNumUnread(const std::string& channel_id, uint32_t shown, uint32_t all,
                              bool notify) {
  MemoryCache::SharedCache()->SetNumUnread(channel_id, shown, all);
  if (!notify) return;
  // Read back from the cache so that handlers get the two counts in the same packed form as the
  // other readers.
  const uint64_t pair = MemoryCache::SharedCache()->NumUnread(channel_id);
  unread_handlers_.ForEach(
      [&](NumUnreadHandler& handler) { handler.HandleNumUnreadChange(channel_id, pair); });
}

uint64_t XmppClient::NumUnreadInChannelFromMemCache(const std::string& channel_id) const {
  return MemoryCache::SharedCache()->NumUnread(channel_id);
}

uint64_t XmppClient::CountNumUnread() const { return MemoryCache::SharedCache()->CountNumUnread(); }

std::string XmppClient::FirstChannelHasUnreadMessage() const {
  return MemoryCache::SharedCache()->FirstChannelHasUnreadMessage();
}

void XmppClient::HandlePresenceTag(const gloox::Tag& stanza) {
  Presence presence;
  if (!presence.InitWithStanza(stanza)) return;
  // The user's own presence coming back is the answer SendPresenceByStatus waits for; with no
  // request waiting, Finish gives nothing. The status handlers hear of it in either case.
  if (presence.uid() == uid_) {
    if (RequestCompletion completion = Finish(presence_, kAnySerial)) {
      HandleXmppRequestCallbackInEventDispatchThread(std::move(completion), true);
    }
  }
  status_handlers_.ForEach([&](UserStatusHandler& handler) {
    handler.HandleUserStatusChange(presence.uid(), presence.status());
  });
}

void XmppClient::HandleIqTag(const gloox::Tag& stanza) {
  Pong pong;
  if (!pong.InitWithStanza(stanza)) return;
  // An error counts as well as a result: a server that cannot answer pings has still shown that it
  // is reachable, so the tickets are refilled and the ping's completions hear true.
  ticketsLeft = maxTickets.load();
  if (pong.type() == Pong::kError) log("XMPP server does not support ping");
  for (RequestCompletion& completion : TakePing(pong.id())) completion(true);
}

// --- Threads and lifetime

void XmppClient::AfterOnMainQueue(uint32_t seconds, std::function<void(XmppClient&)> action) {
  // The wait holds only a weak pointer, so a long time-out does not keep a dropped client alive;
  // the action is then skipped.
  MainQueue::PostAfter(ScaledWait(std::chrono::seconds(seconds)),
                       [weak = weak_from_this(), action = std::move(action)] {
                         const std::shared_ptr<XmppClient> client = weak.lock();
                         if (client && !client->retired_) action(*client);
                       });
}

void XmppClient::OnEngine(std::function<void(XmppClient&, EngineClient&)> action,
                          uint32_t seconds) {
  OnEngineAfter(std::chrono::seconds(seconds), std::move(action));
}

void XmppClient::OnEngineAfter(std::chrono::milliseconds delay,
                               std::function<void(XmppClient&, EngineClient&)> action) {
  // Before Init the action is dropped without a word, and a request made then ends by its time-out
  // on the main queue.
  if (!engine_) return;
  XmppEngine::Command command = [weak = weak_from_this(),
                                 action = std::move(action)](EngineClient& engine) {
    const std::shared_ptr<XmppClient> client = weak.lock();
    if (client && !client->retired_) action(*client, engine);
  };
  // Work without a delay goes straight to the engine: ScaledWait would turn its zero into a wait
  // of 1 ms.
  if (delay.count() == 0) {
    engine_->Post(std::move(command));
  } else {
    engine_->PostAfter(ScaledWait(delay), std::move(command));
  }
}

// With a scale of 0.01, 30000 ms become 300 ms, and 20 ms become 0.2, which rounds to 0 and is
// raised to 1. That floor keeps work that reposts itself, such as the keep-alive tick, from
// running without a pause.
std::chrono::milliseconds XmppClient::ScaledWait(std::chrono::milliseconds wait) const {
  const double scaled = static_cast<double>(wait.count()) * timeScale.load();
  return std::chrono::milliseconds(std::max<int64_t>(1, std::llround(scaled)));
}

void XmppClient::SendRaw(const std::string& xml) {
  OnEngine([xml](XmppClient&, EngineClient& engine) { engine.SendRaw(xml); });
}

// A retired client touches nothing of its own again, but every caller still
// waiting hears once that its request failed: no send is lost silently.
void XmppClient::Retire() {
  // Set first, so that callbacks and engine events arriving from here on return before they touch
  // the client. The engine is stopped next, and only then are the waiting callers answered.
  retired_ = true;
  if (engine_) engine_->Stop();
  if (auto completion = Finish(sign_in_, kAnySerial)) Fail(std::move(completion));
  for (auto* request : {&disconnect_, &presence_}) {
    if (auto completion = Finish(*request, kAnySerial)) Fail(std::move(completion));
  }
  for (OutgoingSends::Send& send : sends_.TakeAll()) {
    // Calling an empty std::function throws, so a send without a completion is passed over.
    if (send.completion) {
      HandleSendTextMessageCallbackInEventDispatchThread(std::move(send.completion), false,
                                                         nullptr);
    }
  }
  // Pings are dropped without an answer: the completions made here serve the client's own upkeep,
  // which ends with it.
  std::lock_guard lock(ping_mutex_);
  pending_pings_.clear();
}

}  // namespace brixo
