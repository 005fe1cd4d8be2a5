#include "core/xmpp/xmpp_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "core/chat/chat_manager.h"
#include "core/chat/message.h"
#include "core/utils/clock.h"
#include "core/utils/main_queue.h"
#include "core/utils/service_config.h"
#include "core/xmpp/connection_state_handler.h"
#include "core/xmpp/message_handler.h"
#include "core/xmpp/user_status_handler.h"
#include "support/connection_state_recorder.h"
#include "support/direct_message_stanza.h"
#include "support/hostile_ca_files.h"
#include "support/log_capture.h"
#include "support/message_text_recorder.h"
#include "support/sanitizers.h"
#include "support/service_fixture.h"
#include "support/test_director.h"
#include "support/test_environment.h"
#include "support/time_scale.h"

namespace brixo::test {
namespace {

using std::chrono::milliseconds;
using testing::ElementsAre;

const milliseconds kWait = Scaled(kExpectedWait);
const milliseconds kLongWait = Scaled(milliseconds(30000));
// Where the test stanzas go.
const Conversation kPeer{ChannelType::kIM, "u2"};

// Failed sends as the message listeners hear them.
class FailureRecorder : public MessageHandler {
 public:
  void HandleMessage(const Message&) override {}
  void HandleDirectMessage(const Message&) override {}
  void HandleChannelMessage(const Message&) override {}
  void HandleMessageFailure(const std::string& client_message_id) override {
    std::lock_guard lock(mutex_);
    failures_.push_back(client_message_id);
  }
  std::vector<std::string> failures() const {
    std::lock_guard lock(mutex_);
    return failures_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> failures_;
};

class StatusRecorder : public UserStatusHandler {
 public:
  void HandleUserStatusChange(const std::string& uid, User::Status status) override {
    std::lock_guard lock(mutex_);
    statuses_.emplace_back(uid, status);
  }
  std::vector<std::pair<std::string, User::Status>> statuses() const {
    std::lock_guard lock(mutex_);
    return statuses_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, User::Status>> statuses_;
};

// Counts the messages it hears; a call once `removed` is set is a late one.
class CountingListener : public MessageHandler {
 public:
  void HandleMessage(const Message&) override {
    if (removed) ++late;
    ++heard;
  }
  void HandleDirectMessage(const Message&) override {}
  void HandleChannelMessage(const Message&) override {}

  std::atomic<bool> removed{false};
  std::atomic<int> heard{0};
  std::atomic<int> late{0};
};

// Every ping of the test gets the same id.
class FixedClock {
 public:
  FixedClock() {
    Clock::SetSource([] { return int64_t{1700000000} * 1000; });
  }
  ~FixedClock() { Clock::SetSource(nullptr); }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;
};

struct SendResult {
  int calls = 0;
  bool ok = false;
  std::unique_ptr<Message> message;
};

struct SignInResult {
  int calls = 0;
  bool ok = false;
  XmppClient::AuthResult result = XmppClient::kTimedOut;
  bool on_main_thread = false;
};

class XmppClientTest : public ServiceFixture {
 protected:
  const std::shared_ptr<bool> test_running_ = std::make_shared<bool>(true);

  std::shared_ptr<XmppClient> NewClient(const std::string& uid = "u1",
                                        const std::string& token = "xmpp-u1") {
    auto client = std::make_shared<XmppClient>();
    client->Init(uid + "@" + service().domain(), token, "dev1");
    client->timeoutSeconds = ScaledSeconds(2);
    client->ackIntervalSeconds = ScaledSeconds(1);
    client->keepAliveSeconds = 60;
    client->reconnectWaitSeconds = 1;
    return client;
  }

  static SignInResult SignIn(XmppClient& client) {
    SignInResult outcome;
    client.SignIn([&outcome](bool ok, XmppClient::AuthResult result) {
      ++outcome.calls;
      outcome.ok = ok;
      outcome.result = result;
      outcome.on_main_thread = MainQueue::IsMainThread();
    });
    MainQueue::RunUntil([&] { return outcome.calls > 0; }, kWait);
    // A second completion would come right after the first.
    MainQueue::RunUntilIdle();
    return outcome;
  }

  // The service's settings with `ca_file` as the CA file, for clients made after.
  static void InstallWithCaFile(const TestService& service, const std::string& ca_file) {
    ServiceConfig config = *service.Config();
    ASSERT_TRUE(config.Set("ca_file", ca_file, "test"));
    ServiceConfig::Install(std::make_shared<const ServiceConfig>(std::move(config)));
  }

  static bool Pump(const std::function<bool()>& done, milliseconds timeout = kWait) {
    return MainQueue::RunUntil(done, timeout);
  }

  static bool WaitChanges(const ConnectionStateRecorder& recorder, size_t count) {
    return Pump([&] { return recorder.changes().size() >= count; });
  }

  // A direct message from u1 on this device to u2.
  static std::string ChatStanza(const std::string& client_message_id, const std::string& body) {
    return DirectMessageStanza("to='u2@brixo.test' from='u1@brixo.test' client_message_id='" +
                                   client_message_id + "' client_id='dev1'",
                               body);
  }

  // A client let go fails the sends it still holds, after the test that
  // made them ended: only a send's own test counts its completion.
  void TearDown() override {
    *test_running_ = false;
    ServiceFixture::TearDown();
  }

  void Send(XmppClient& client, const std::string& id, SendResult* result) const {
    client.SendTextMessage(
        ChatStanza(id, "hello &lt;&amp;&gt;"), kPeer, id,
        [result, running = test_running_](bool ok, std::unique_ptr<Message> message) {
          if (!*running) return;
          ++result->calls;
          result->ok = ok;
          result->message = std::move(message);
        });
  }

  static int Request(const std::function<void(XmppClient::RequestCompletion)>& start, bool* ok) {
    // A ping completes on the receive thread; the flag is set before the count.
    std::atomic<int> calls{0};
    start([&calls, ok](bool result) {
      *ok = result;
      ++calls;
    });
    Pump([&] { return calls > 0; });
    MainQueue::RunUntilIdle();
    return calls;
  }

  void Set(const Json& modes) {
    Json command = modes;
    command["op"] = "set";
    ASSERT_TRUE(json::Bool(service().Command(command), "ok")) << modes.dump();
  }

  void SendRaw(const std::vector<std::pair<std::string, int>>& pieces) {
    Json parts = Json::array();
    for (const auto& [text, count] : pieces) parts.push_back(Json::array({text, count}));
    // The service encrypts megabytes before it answers.
    const Json sent =
        service().Command({{"op", "send_raw"}, {"to", "u1"}, {"parts", parts}}, kLongWait);
    ASSERT_EQ(json::Int32(sent, "count"), 1) << sent.dump();
  }

  // A direct message from u2 to u1 as the server relays it.
  static std::string IncomingChat(const std::string& id, const std::string& body) {
    return DirectMessageStanza("from='u2@brixo.test/desk' to='u1@brixo.test' id='" + id + "'", body,
                               "<tstamp>1700000000.000</tstamp>");
  }

  void Kick(const std::string& mode) {
    ASSERT_EQ(
        json::Int32(service().Command({{"op", "kick"}, {"uid", "u1"}, {"mode", mode}}), "count"),
        1);
  }

  size_t Count(const TestService::Predicate& predicate) {
    size_t count = 0;
    for (const Json& event : service().Events()) count += predicate(event) ? 1 : 0;
    return count;
  }

  static TestService::Predicate IsPing() {
    return [](const Json& event) {
      return IsStanza("iq", "get")(event) &&
             json::Text(event, "xml").find("urn:xmpp:ping") != std::string::npos;
    };
  }

  // A signed-in client whose connection states and heard texts are recorded;
  // `bound` counts the connections the service had bound by then.
  struct ListenedClient {
    explicit ListenedClient(std::shared_ptr<XmppClient> signed_in)
        : client(std::move(signed_in)), states(client.get()) {
      client->AddConnectionStateHandler(&states);
      client->AddMessageHandler(&heard);
    }
    ~ListenedClient() {
      client->RemoveMessageHandler(&heard);
      client->RemoveConnectionStateHandler(&states);
    }
    ListenedClient(const ListenedClient&) = delete;
    ListenedClient& operator=(const ListenedClient&) = delete;

    const std::shared_ptr<XmppClient> client;
    ConnectionStateRecorder states;
    MessageTextRecorder heard;
    size_t bound = 0;
  };

  std::unique_ptr<ListenedClient> SignInListened() {
    auto listened = std::make_unique<ListenedClient>(NewClient());
    ExpectSignedIn(*listened->client);
    listened->bound = Count(IsConnection("xmpp", "bound"));
    return listened;
  }

  // The stream is still in step on the same connection: a ping comes back,
  // no listener heard of a change, and the service bound or closed none.
  void ExpectSameConnection(const ListenedClient& listened) {
    bool pinged = false;
    EXPECT_EQ(Request([&](auto done) { listened.client->SendPingToServer(done); }, &pinged), 1);
    EXPECT_TRUE(pinged);
    EXPECT_TRUE(listened.states.states().empty());
    EXPECT_EQ(Count(IsConnection("xmpp", "bound")), listened.bound);
    EXPECT_FALSE(service().TakeEvent(IsConnection("xmpp", "closed")));
  }

  void ExpectSignedIn(XmppClient& client) {
    const SignInResult outcome = SignIn(client);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.result, XmppClient::kSignedIn);
    EXPECT_TRUE(outcome.on_main_thread);
  }
};

TEST_F(XmppClientTest, SignInCompletesOnceOnTheMainQueueWithoutListenerCalls) {
  auto client = NewClient();
  ConnectionStateRecorder recorder(client.get());
  client->AddConnectionStateHandler(&recorder);
  client->ticketsLeft = 0;
  ExpectSignedIn(*client);
  EXPECT_EQ(client->ticketsLeft, 3u);
  EXPECT_EQ(client->state(), XmppClient::kConnected);
  EXPECT_TRUE(service().WaitEvent(IsConnection("xmpp", "bound")));
  EXPECT_TRUE(recorder.changes().empty());
}

TEST_F(XmppClientTest, ReconnectSignsInAgainWithoutListenerCalls) {
  auto client = NewClient();
  ConnectionStateRecorder recorder(client.get());
  client->AddConnectionStateHandler(&recorder);
  ExpectSignedIn(*client);
  SignInResult outcome;
  client->Reconnect([&outcome](bool ok, XmppClient::AuthResult result) {
    ++outcome.calls;
    outcome.ok = ok;
    outcome.result = result;
  });
  ASSERT_TRUE(Pump([&] { return outcome.calls > 0; }));
  MainQueue::RunUntilIdle();
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.result, XmppClient::kSignedIn);
  EXPECT_EQ(client->ticketsLeft, 3u);
  EXPECT_TRUE(Pump([&] { return Count(IsConnection("xmpp", "bound")) == 2; }));
  EXPECT_TRUE(recorder.changes().empty());
}

// A sign-in that ended leaves no connection working on behind it: the
// stalled server sees the client leave once the time-out is told.
TEST_F(XmppClientTest, SignInThatCannotFinishFailsOnceAtTheTimeOut) {
  struct Case {
    const char* name;
    Json modes;
    // The service held a connection the client must leave.
    bool held;
  };
  const Case cases[] = {
      {"stalled server", {{"accept", "stall"}, {"port", "xmpp"}}, true},
      {"refused port", {{"accept", "refuse"}, {"port", "xmpp"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set(c.modes);
    auto client = NewClient();
    client->timeoutSeconds = 1;
    const SignInResult outcome = SignIn(*client);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.result, XmppClient::kTimedOut);
    EXPECT_EQ(client->state(), XmppClient::kDisconnected);
    // While the client still lives: its end would close the socket too.
    if (c.held) {
      EXPECT_TRUE(service().WaitEvent(IsConnection("xmpp", "closed")));
    }
  }
}

// The engine opens no second connection, so the sign-in times out; the live
// stream must go on as it was, its stanzas still read whole.
TEST_F(XmppClientTest, SignInWhileConnectedTimesOutAndKeepsTheConnection) {
  auto client = NewClient();
  ConnectionStateRecorder recorder(client.get());
  client->AddConnectionStateHandler(&recorder);
  CountingListener listener;
  client->AddMessageHandler(&listener);
  ExpectSignedIn(*client);
  client->timeoutSeconds = 1;
  const SignInResult again = SignIn(*client);
  EXPECT_EQ(again.calls, 1);
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.result, XmppClient::kTimedOut);
  const std::string stanza =
      "<message type='chat' id='s1' from='u2@brixo.test/phone' to='u1@brixo.test' "
      "client_message_id='1' client_id='phone'><body>x</body><bx_ft>1</bx_ft><bx_tt>2</bx_tt>"
      "<bx_type>1</bx_type><bx_sid>im1</bx_sid></message>";
  for (int sent = 1; sent <= 2; ++sent) {
    ASSERT_EQ(
        json::Int32(service().Command({{"op", "send"}, {"to", "u1"}, {"xml", stanza}}), "count"),
        1);
    ASSERT_TRUE(Pump([&] { return listener.heard == sent; }));
  }
  EXPECT_EQ(client->state(), XmppClient::kConnected);
  EXPECT_EQ(Count(IsConnection("xmpp", "bound")), 1u);
  EXPECT_TRUE(recorder.changes().empty());
  client->RemoveMessageHandler(&listener);
}

// "corrupt" leaves the socket open: only the client's TLS can end it.
TEST_F(XmppClientTest, ServerCloseOrResetTellsListenersDisconnected) {
  for (const char* mode : {"graceful", "abort", "reset", "corrupt"}) {
    SCOPED_TRACE(mode);
    auto client = NewClient();
    ConnectionStateRecorder recorder(client.get());
    client->AddConnectionStateHandler(&recorder);
    ExpectSignedIn(*client);
    Kick(mode);
    ASSERT_TRUE(WaitChanges(recorder, 1));
    const ConnectionStateRecorder::Change change = recorder.changes().front();
    EXPECT_EQ(change.state, XmppClient::kDisconnected);
    EXPECT_EQ(change.error, XmppClient::kErrorClosed);
    EXPECT_EQ(client->state(), XmppClient::kDisconnected);
  }
}

TEST_F(XmppClientTest, BrokenStreamsCloseTheConnectionOnceAndTheNextOneWorks) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, int>> parts;
  } cases[] = {
      {"malformed XML", {{"<message type='chat'><body>x</bod></message>", 1}}},
      // The TCP connection stays open.
      {"the end of the stream", {{"</stream:stream>", 1}}},
      {"a stream header over the limit",
       {{"<stream:stream xmlns:stream='http://etherx.jabber.org/streams' a='", 1},
        {"x", 2 * 1024 * 1024},
        {"'>", 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = NewClient();
    // No reconnection of its own within the wait below: only a second report
    // of the loss could show there.
    client->reconnectBackoffFirstMilliseconds = 60000;
    ConnectionStateRecorder recorder(client.get());
    client->AddConnectionStateHandler(&recorder);
    ExpectSignedIn(*client);
    SendRaw(c.parts);
    ASSERT_TRUE(WaitChanges(recorder, 1));
    EXPECT_TRUE(service().WaitEvent(IsConnection("xmpp", "closed")));
    Pump([] { return false; }, Scaled(milliseconds(300)));
    EXPECT_THAT(recorder.states(), ElementsAre(XmppClient::kDisconnected));
    EXPECT_EQ(client->state(), XmppClient::kDisconnected);

    ExpectSignedIn(*client);
    SendResult result;
    Send(*client, "1", &result);
    ASSERT_TRUE(Pump([&] { return result.calls > 0; }));
    EXPECT_TRUE(result.ok);
  }
}

// A figure of /proc/self/status in KiB: "VmRSS" now, "VmHWM" the peak
// since the last reset.
long ResidentKiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  }
  return -1;
}

// Measures the peak from now on (Linux 4.0 and later); the resident size now.
long ResetPeakResident() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return ResidentKiB("VmRSS");
}

// gloox cannot read a character reference above U+FFFF: each arrives as its
// character, and one in an attribute costs the connection no more.
TEST_F(XmppClientTest, CharacterReferencesAboveTheBasicPlaneArriveAndTheConnectionStays) {
  const std::unique_ptr<ListenedClient> listened = SignInListened();
  const MessageTextRecorder& heard = listened->heard;
  const struct {
    std::string wire;
    std::string text;
  } cases[] = {
      {"&#x10000;", "\U00010000"},
      {"&#128512;", "\U0001F600"},
      {"&#x1F600;", "\U0001F600"},
      {"a&#x10FFFF;&#65;&#xFFFD;&amp;b", "a\U0010FFFFA\uFFFD&b"},
  };
  std::vector<std::string> sent;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wire);
    const std::string id = "ref" + std::to_string(sent.size());
    SendRaw({{DirectMessageStanza("from='u2@brixo.test/desk' to='u1@brixo.test' id='" + id +
                                      "' client_message_id='" + c.wire + "'",
                                  c.wire, "<tstamp>1700000000.000</tstamp>"),
              1}});
    sent.push_back(c.text);
    ASSERT_TRUE(Pump([&] { return heard.texts().size() == sent.size(); }));
    EXPECT_EQ(heard.texts().back(), c.text);
  }
  ExpectSameConnection(*listened);
}

// Stanzas the server relays from anyone: one that would take the connection
// down with it costs only itself.
TEST_F(XmppClientTest, StanzasOverTheLimitsAreSkippedAndTheStreamGoesOn) {
  LogCapture capture;
  const std::unique_ptr<ListenedClient> listened = SignInListened();
  const MessageTextRecorder& heard = listened->heard;

  // What earlier tests of the program left resident counts in the peak, not
  // in what the skip added to it.
  const long before = ResetPeakResident();
  SendRaw({{IncomingChat("srv1", "first"), 1},
           {"<message type='chat' from='u2@brixo.test/desk' to='u1@brixo.test'><body>", 1},
           {"x", 20 * 1024 * 1024},
           {"</body></message>", 1},
           {IncomingChat("srv2", "second"), 1},
           {"<message type='chat' from='u2@brixo.test/desk' to='u1@brixo.test'>", 1},
           {"<a>", 100000},
           {"</a>", 100000},
           {"</message>", 1},
           {IncomingChat("srv3", "third"), 1}});
  ASSERT_TRUE(Pump([&] { return heard.texts().size() >= 3; }, kLongWait));
  const long peak = ResidentKiB("VmHWM");
  std::printf("peak resident memory while skipping: %.1f MB, %.1f MB of it before\n", peak / 1024.0,
              before / 1024.0);
  EXPECT_THAT(heard.texts(), ElementsAre("first", "second", "third"));
  ExpectSameConnection(*listened);
  std::vector<std::string> skips;
  for (const auto& [level, line] : capture.lines()) {
    if (line.rfind("XMPP stanza skipped", 0) == 0) skips.push_back(line);
    EXPECT_EQ(line.find("xxxx"), std::string::npos) << "content in the log";
    EXPECT_EQ(line.find("<a><a>"), std::string::npos) << "content in the log";
  }
  EXPECT_THAT(
      skips, ElementsAre("XMPP stanza skipped: too large", "XMPP stanza skipped: nested too deep"));
  // Neither stanza was held whole: 20 MB of it would show, several times over.
  if (!kSanitized) {
    EXPECT_LT(peak - before, 16 * 1024);
  }
}

// The service's XMPP port restarts: with five sends waiting for their echo,
// and with the client idle. Each time the loss is heard once, the sends fail
// once each, and the client comes back on its own.
TEST_F(XmppClientTest, AfterAnOutageTheClientComesBackOnItsOwn) {
  for (const bool busy : {true, false}) {
    SCOPED_TRACE(busy ? "five sends pending" : "idle");
    auto client = NewClient();
    client->timeoutSeconds = 30;
    client->reconnectBackoffFirstMilliseconds = 50;
    client->reconnectBackoffLongestMilliseconds = 400;
    ConnectionStateRecorder recorder(client.get());
    FailureRecorder failures;
    client->AddConnectionStateHandler(&recorder);
    client->AddMessageHandler(&failures);
    ExpectSignedIn(*client);
    std::vector<SendResult> sends(busy ? 5 : 0);
    if (busy) {
      Set({{"echo", "drop_all"}});
      for (size_t i = 0; i < sends.size(); ++i) Send(*client, std::to_string(i), &sends[i]);
      ASSERT_TRUE(Pump([&] { return Count(IsStanza("message", "chat")) == 5; }));
    }
    const size_t bound = Count(IsConnection("xmpp", "bound"));
    const Json restarted = service().Command({{"op", "restart"}, {"down_ms", 700}});
    ASSERT_EQ(json::Int32(restarted, "count"), 1) << restarted.dump();
    ASSERT_TRUE(Pump([&] {
      const auto states = recorder.states();
      return !states.empty() && states.back() == XmppClient::kConnected;
    }));
    EXPECT_EQ(Count(IsConnection("xmpp", "bound")), bound + 1);
    // Long enough for a late time-out or a second report to show.
    Pump([] { return false; }, Scaled(milliseconds(1500)));
    const auto states = recorder.states();
    EXPECT_EQ(states.front(), XmppClient::kDisconnected);
    EXPECT_EQ(std::count(states.begin(), states.end(), XmppClient::kDisconnected), 1);
    EXPECT_EQ(std::count(states.begin(), states.end(), XmppClient::kConnected), 1);
    EXPECT_EQ(states.back(), XmppClient::kConnected);
    for (const SendResult& send : sends) {
      EXPECT_EQ(send.calls, 1);
      EXPECT_FALSE(send.ok);
    }
    EXPECT_EQ(failures.failures().size(), sends.size());

    Set({{"echo", "immediate"}});
    SendResult after;
    Send(*client, "after", &after);
    ASSERT_TRUE(Pump([&] { return after.calls > 0; }));
    EXPECT_TRUE(after.ok);
    client->RemoveConnectionStateHandler(&recorder);
    client->RemoveMessageHandler(&failures);
  }
}

// The reconnect waits the client wrote to its log, in order.
std::vector<int64_t> ReconnectWaits(const LogCapture& capture) {
  static const std::string kPrefix = "XMPP reconnect in ";
  std::vector<int64_t> waits;
  for (const auto& [level, line] : capture.lines()) {
    if (line.rfind(kPrefix, 0) == 0) waits.push_back(std::stoll(line.substr(kPrefix.size())));
  }
  return waits;
}

// The user's other sign-in took the session: taking the address back would
// only start a fight, so the client stays off, says why, and waits to be
// asked. Asked, it signs in again; an ordinary loss later reconnects by itself.
TEST_F(XmppClientTest, AReplacedSessionStaysOffUntilAskedAndSaysWhy) {
  const LogCapture capture;
  auto client = NewClient();
  client->reconnectBackoffFirstMilliseconds = 1;
  ConnectionStateRecorder recorder(client.get());
  client->AddConnectionStateHandler(&recorder);
  ExpectSignedIn(*client);
  const size_t bound = Count(IsConnection("xmpp", "bound"));

  Kick("conflict");
  ASSERT_TRUE(WaitChanges(recorder, 1));
  // Long enough for many reconnects a millisecond apart.
  Pump([] { return false; }, Scaled(milliseconds(500)));
  ASSERT_EQ(recorder.changes().size(), 1u);
  EXPECT_EQ(recorder.changes()[0].state, XmppClient::kDisconnected);
  EXPECT_EQ(recorder.changes()[0].error, XmppClient::kErrorReplaced);
  EXPECT_EQ(client->state(), XmppClient::kDisconnected);
  EXPECT_EQ(client->error(), XmppClient::kErrorReplaced);
  EXPECT_EQ(Count(IsConnection("xmpp", "bound")), bound);
  EXPECT_TRUE(ReconnectWaits(capture).empty());

  SignInResult asked;
  client->Reconnect([&asked](bool ok, XmppClient::AuthResult) {
    ++asked.calls;
    asked.ok = ok;
  });
  ASSERT_TRUE(Pump([&] { return asked.calls > 0; }));
  EXPECT_TRUE(asked.ok);
  EXPECT_EQ(Count(IsConnection("xmpp", "bound")), bound + 1);

  Kick("graceful");
  ASSERT_TRUE(Pump([&] {
    return Count(IsConnection("xmpp", "bound")) == bound + 2 &&
           recorder.states().back() == XmppClient::kConnected;
  }));
  client->RemoveConnectionStateHandler(&recorder);
  std::vector<XmppClient::ConnectionError> reasons;
  for (const auto& change : recorder.changes()) {
    if (change.state == XmppClient::kDisconnected) reasons.push_back(change.error);
  }
  EXPECT_THAT(reasons, ElementsAre(XmppClient::kErrorReplaced, XmppClient::kErrorClosed));
  EXPECT_EQ(ReconnectWaits(capture).size(), 1u);
}

// Each refusal ends the connection at once, and the client lets go of the
// socket: a server that keeps it open after its noise sees it closed.
TEST_F(XmppClientTest, UntrustedCertificatesBrokenHandshakesAndPlainStreamsPreventSignIn) {
  struct Case {
    const char* name;
    TestService::Certificate certificate;
    Json modes;
  };
  const Case cases[] = {
      {"certificate of another CA", TestService::Certificate::kOtherCa, Json::object()},
      {"certificate of another host", TestService::Certificate::kWrongHost, Json::object()},
      {"expired certificate", TestService::Certificate::kExpired, Json::object()},
      {"no STARTTLS", TestService::Certificate::kServer, {{"starttls", "off"}}},
      {"noise in place of the server's hello",
       TestService::Certificate::kServer,
       {{"tls", "garbage"}}},
      {"closed in the handshake", TestService::Certificate::kServer, {{"tls", "cut"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestService::Options options;
    options.scenario = TestService::BasicScenario();
    options.certificate = c.certificate;
    std::unique_ptr<TestService> other = TestService::Start(options);
    ASSERT_NE(other, nullptr);
    Json command = c.modes;
    command["op"] = "set";
    ASSERT_TRUE(json::Bool(other->Command(command), "ok"));
    other->InstallConfig();
    auto client = NewClient();
    // The connection ends long before any time-out.
    client->timeoutSeconds = 600;
    SignInResult outcome;
    client->SignIn([&outcome](bool ok, XmppClient::AuthResult) {
      ++outcome.calls;
      outcome.ok = ok;
    });
    EXPECT_TRUE(other->WaitEvent(IsConnection("xmpp", "closed")));
    EXPECT_FALSE(other->TakeEvent(IsConnection("xmpp", "auth")));
    client.reset();
    // The engine thread may have taken the completion just before and post
    // it a moment later.
    EXPECT_TRUE(Pump([&outcome] { return outcome.calls > 0; }));
    MainQueue::RunUntilIdle();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.ok);
  }
}

// Anyone on the path can write in clear before TLS, and a server could
// before the bind: nothing that comes before the bind is read as a stanza,
// and the session then signs in as usual.
TEST_F(XmppClientTest, StanzasBeforeTheBindReachNoListenerNorTheCache) {
  const LogCapture capture;
  const std::string planted = IncomingChat("planted", "planted") +
                              "<presence from='u2@brixo.test/desk'/>"
                              "<iq type='get' id='planted-iq' from='u2@brixo.test/desk'>"
                              "<query xmlns='jabber:iq:version'/></iq>";
  const std::shared_ptr<Director> director = InstallTestDirector(MakeTempDir("cache"));
  for (const char* where : {"before_proceed", "with_proceed", "after_tls", "before_bind"}) {
    SCOPED_TRACE(where);
    Set({{"inject", where}, {"inject_xml", planted}});
    auto client = NewClient();
    client->SetStore(director);
    MessageTextRecorder heard;
    StatusRecorder statuses;
    client->AddMessageHandler(&heard);
    client->AddUserStatusHandler(&statuses);
    ExpectSignedIn(*client);
    ASSERT_EQ(json::Int32(service().Command({{"op", "send"},
                                             {"to", "u1@brixo.test/dev1"},
                                             {"xml", IncomingChat("later", "after the bind")}}),
                          "count"),
              1);
    ASSERT_TRUE(Pump([&] { return !heard.texts().empty(); }));
    EXPECT_THAT(heard.texts(), ElementsAre("after the bind"));
    EXPECT_TRUE(statuses.statuses().empty());
    // gloox answers an iq it reads that nobody handles.
    EXPECT_EQ(Count([](const Json& event) {
                return IsStanza("iq")(event) &&
                       json::Text(event, "xml").find("planted-iq") != std::string::npos;
              }),
              0u);
    client->RemoveUserStatusHandler(&statuses);
    client->RemoveMessageHandler(&heard);
  }
  long newest = 0;
  bool more = false;
  const ChatManager::Messages stored = director->chat_manager()->FetchMessagesFromCache(
      "im1", 0, LONG_MAX, 50, &newest, &more, false);
  ASSERT_FALSE(stored.empty());
  for (const auto& message : stored) EXPECT_EQ(message->text, "after the bind");
  size_t cut = 0;
  for (const auto& [level, line] : capture.lines()) {
    cut += line.find("in clear after <proceed/> dropped") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(cut, 1u);
}

std::string StreamError(const std::string& condition) {
  return "<stream:error><" + condition +
         " xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></stream:error>";
}

bool AnyReplaced(const ConnectionStateRecorder& recorder) {
  for (const auto& change : recorder.changes()) {
    if (change.error == XmppClient::kErrorReplaced) return true;
  }
  return false;
}

// The same client, bound once, meets a stream error written in clear (or by
// the server before the bind) at each reconnect: it is obeyed in nothing,
// neither as another sign-in nor as the end of reconnecting, and what came
// before it in clear reaches nobody. The client keeps trying, and binds once
// the path is clean again.
TEST_F(XmppClientTest, StreamErrorsInClearOrBeforeTheBindLeaveTheSameClientReconnecting) {
  const std::unique_ptr<ListenedClient> listened = SignInListened();
  XmppClient& client = *listened->client;
  client.reconnectBackoffFirstMilliseconds = 1;
  client.reconnectBackoffLongestMilliseconds = 50;
  const std::string planted = IncomingChat("planted", "planted") + StreamError("conflict");
  size_t bound = listened->bound;
  for (const char* where : {"before_proceed", "with_proceed", "after_tls", "before_bind"}) {
    SCOPED_TRACE(where);
    Set({{"inject", where}, {"inject_xml", planted}});
    const size_t opened = Count(IsConnection("xmpp", "open"));
    const size_t heard = listened->states.states().size();
    Kick("abort");
    ASSERT_TRUE(Pump([&] { return Count(IsConnection("xmpp", "open")) >= opened + 3; }, kLongWait));
    // Not the service's binds: it may bind a connection the client has left.
    const std::vector<XmppClient::ConnectionState> states = listened->states.states();
    EXPECT_EQ(std::count(states.begin() + heard, states.end(), XmppClient::kConnected), 0);
    EXPECT_FALSE(AnyReplaced(listened->states));
    Set({{"inject", "none"}});
    ASSERT_TRUE(Pump(
        [&] {
          return Count(IsConnection("xmpp", "bound")) > bound &&
                 !listened->states.states().empty() &&
                 listened->states.states().back() == XmppClient::kConnected;
        },
        kLongWait));
    bound = Count(IsConnection("xmpp", "bound"));
  }
  ASSERT_EQ(json::Int32(service().Command({{"op", "send"},
                                           {"to", "u1@brixo.test/dev1"},
                                           {"xml", IncomingChat("later", "after the bind")}}),
                        "count"),
            1);
  ASSERT_TRUE(Pump([&] { return !listened->heard.texts().empty(); }));
  EXPECT_THAT(listened->heard.texts(), ElementsAre("after the bind"));
  EXPECT_FALSE(AnyReplaced(listened->states));
}

// Another sign-in takes the session while a reconnect is on its way, just
// after the bind: the listeners, who last heard "connecting", hear that the
// session went elsewhere, and neither an acknowledgement check nor the
// reconnect decision brings it back; asked, it signs in.
TEST_F(XmppClientTest, AYieldIsToldWhateverWasHeardLastAndNoCheckUndoesIt) {
  const std::unique_ptr<ListenedClient> listened = SignInListened();
  XmppClient& client = *listened->client;
  client.reconnectBackoffFirstMilliseconds = 1;
  Set({{"inject", "after_bind"}, {"inject_xml", StreamError("conflict")}});
  Kick("abort");
  ASSERT_TRUE(Pump([&] { return AnyReplaced(listened->states); }, kLongWait));
  Set({{"inject", "none"}});
  const auto changes = listened->states.changes();
  ASSERT_GE(changes.size(), 3u);
  EXPECT_EQ(changes[changes.size() - 2].state, XmppClient::kConnecting);
  EXPECT_EQ(changes.back().state, XmppClient::kDisconnected);
  EXPECT_EQ(changes.back().error, XmppClient::kErrorReplaced);

  const size_t opened = Count(IsConnection("xmpp", "open"));
  SendResult sent;
  Send(client, "after-yield", &sent);
  client.MaybeAttemptReconnect();
  // Its answer comes after the send's check and the decision have run.
  bool pinged = true;
  EXPECT_EQ(Request([&](auto done) { client.SendPingToServer(done); }, &pinged), 1);
  EXPECT_FALSE(pinged);
  EXPECT_EQ(Count(IsConnection("xmpp", "open")), opened);
  EXPECT_EQ(listened->states.changes().size(), changes.size());

  SignInResult asked;
  client.Reconnect([&asked](bool ok, XmppClient::AuthResult) {
    ++asked.calls;
    asked.ok = ok;
  });
  ASSERT_TRUE(Pump([&] { return asked.calls > 0; }));
  EXPECT_TRUE(asked.ok);
}

// A server that refuses the credentials, binds an address that is not the
// user's own, or asks SCRAM for more work than a sign-in does ends the
// sign-in at once, each with a result of its own; nothing of the refused
// work is done, and the connection is left. SCRAM within the bound signs in.
// A stream error in clear speaks of the connection, not of another sign-in.
TEST_F(XmppClientTest, RefusedSignInsAnswerAtOnceWithTheirOwnResult) {
  const struct {
    const char* name;
    Json modes;
    std::string token;
    XmppClient::AuthResult result;
  } cases[] = {
      {"credentials refused", Json::object(), "wrong", XmppAuthResult::kAuthenticationFailed},
      {"another user's address",
       {{"bind_jid", "mallory@evil.example/x"}},
       "xmpp-u1",
       XmppAuthResult::kForeignAddress},
      {"a colleague's address",
       {{"bind_jid", "u2@brixo.test/dev1"}},
       "xmpp-u1",
       XmppAuthResult::kForeignAddress},
      {"SCRAM of 10^9 iterations",
       {{"sasl", "scram"}, {"scram_iterations", 1000000000}},
       "xmpp-u1",
       XmppAuthResult::kIterationCountRefused},
      {"SCRAM just past the bound",
       {{"sasl", "scram"}, {"scram_iterations", 100001}},
       "xmpp-u1",
       XmppAuthResult::kIterationCountRefused},
      {"SCRAM refusing the proof",
       {{"sasl", "scram"}, {"scram_iterations", 4096}},
       "wrong",
       XmppAuthResult::kAuthenticationFailed},
      {"SCRAM within the bound",
       {{"sasl", "scram"}, {"scram_iterations", 4096}},
       "xmpp-u1",
       XmppClient::kSignedIn},
      // Written by anyone on the path: the connection failed, nothing more.
      {"conflict in clear",
       {{"inject", "before_proceed"}, {"inject_xml", StreamError("conflict")}},
       "xmpp-u1",
       XmppAuthResult::kTlsFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json modes = c.modes;
    if (!modes.contains("sasl")) modes["sasl"] = "plain";
    if (!modes.contains("bind_jid")) modes["bind_jid"] = "";
    Set(modes);
    auto client = NewClient("u1", c.token);
    client->timeoutSeconds = 600;
    const SignInResult outcome = SignIn(*client);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.ok, c.result == XmppClient::kSignedIn);
    const bool computed = c.result != XmppAuthResult::kIterationCountRefused &&
                          c.result != XmppAuthResult::kTlsFailed;
    EXPECT_EQ(service().TakeEvent(IsConnection("xmpp", "auth")).has_value(), computed);
    if (!outcome.ok) {
      EXPECT_TRUE(service().WaitEvent(IsConnection("xmpp", "closed")));
    }
  }
}

// A refused secure connection answers the sign-in as soon as the engine
// gives up, with a result of its own: the time-out is far away.
TEST_F(XmppClientTest, ARefusedConnectionAnswersTheSignInAtOnceWithItsOwnResult) {
  using Certificate = TestService::Certificate;
  const std::string missing = MakeTempDir("ca") + "/missing.pem";
  const struct {
    const char* name;
    Certificate certificate;
    std::string ca_file;
    Json modes;
    XmppClient::AuthResult result;
  } cases[] = {
      {"untrusted issuer", Certificate::kOtherCa, TestService::CaFile(), Json::object(),
       XmppAuthResult::kCertificateUntrusted},
      {"wrong name", Certificate::kWrongHost, TestService::CaFile(), Json::object(),
       XmppAuthResult::kCertificateWrongName},
      {"expired", Certificate::kExpired, TestService::CaFile(), Json::object(),
       XmppAuthResult::kCertificateExpired},
      {"unreadable CA file", Certificate::kServer, missing, Json::object(),
       XmppAuthResult::kCaFileUnreadable},
      {"no STARTTLS",
       Certificate::kServer,
       TestService::CaFile(),
       {{"starttls", "off"}},
       XmppAuthResult::kTlsFailed},
      {"noise for a hello",
       Certificate::kServer,
       TestService::CaFile(),
       {{"tls", "garbage"}},
       XmppAuthResult::kTlsFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestService::Options options;
    options.scenario = TestService::BasicScenario();
    options.certificate = c.certificate;
    const std::unique_ptr<TestService> other = TestService::Start(options);
    ASSERT_NE(other, nullptr);
    Json command = c.modes;
    command["op"] = "set";
    ASSERT_TRUE(json::Bool(other->Command(command), "ok"));
    InstallWithCaFile(*other, c.ca_file);
    auto client = NewClient();
    ConnectionStateRecorder recorder(client.get());
    client->AddConnectionStateHandler(&recorder);
    client->timeoutSeconds = 600;
    const SignInResult outcome = SignIn(*client);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_FALSE(other->TakeEvent(IsConnection("xmpp", "auth")));
    client->RemoveConnectionStateHandler(&recorder);
  }
}

// The CA file is read again at every connection: an authority taken out of
// it, under the same name and with its times put back, is refused from the
// next connection on, and trusted again once it is back.
TEST_F(XmppClientTest, ACaTakenOutOfTheCaFileIsRefusedAtTheNextConnection) {
  const std::string path = MakeTempDir("ca") + "/ca.pem";
  std::filesystem::copy_file(TestService::CaFile(), path);
  const auto replace = [&path](const std::string& source) {
    const auto written = std::filesystem::last_write_time(path);
    std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::last_write_time(path, written);
  };
  InstallWithCaFile(service(), path);
  const auto sign_in = [this] {
    auto client = NewClient();
    client->timeoutSeconds = 600;
    return SignIn(*client).result;
  };
  EXPECT_EQ(sign_in(), XmppClient::kSignedIn);
  replace(TestService::OtherCaFile());
  EXPECT_EQ(sign_in(), XmppAuthResult::kCertificateUntrusted);
  replace(TestService::CaFile());
  EXPECT_EQ(sign_in(), XmppClient::kSignedIn);
}

// A CA file that is no regular file under the bound is refused at once and
// in its own result, without a read that never ends or fills the memory; the
// same client, once a good file is named, signs in at its next connection.
TEST_F(XmppClientTest, AHostileCaFileIsRefusedAtOnceAndAGoodOneNamedLaterTakesEffect) {
  const long before = ResetPeakResident();
  auto client = NewClient();
  client->timeoutSeconds = 600;
  for (const HostileCaFile& file : HostileCaFiles()) {
    SCOPED_TRACE(file.name);
    InstallWithCaFile(service(), file.path);
    const SignInResult refused = SignIn(*client);
    EXPECT_EQ(refused.calls, 1);
    EXPECT_EQ(refused.result, XmppAuthResult::kCaFileUnreadable);
    InstallWithCaFile(service(), TestService::CaFile());
    EXPECT_EQ(SignIn(*client).result, XmppClient::kSignedIn);
    bool disconnected = false;
    EXPECT_EQ(Request([&](auto done) { client->Disconnect(done); }, &disconnected), 1);
  }
  EXPECT_LT(ResidentKiB("VmHWM") - before, 64 * 1024);
}

// "Connect here" after the session went elsewhere: the engine is closed, so
// the reconnect's disconnect has nothing to wait for and the new connection
// starts at once, long before the disconnect's time-out.
TEST_F(XmppClientTest, AReconnectOfAClosedEngineConnectsWithoutWaitingForTheTimeOut) {
  auto client = NewClient();
  ConnectionStateRecorder recorder(client.get());
  client->AddConnectionStateHandler(&recorder);
  ExpectSignedIn(*client);
  Kick("conflict");
  ASSERT_TRUE(WaitChanges(recorder, 1));
  ASSERT_EQ(client->error(), XmppClient::kErrorReplaced);
  const size_t opened = Count(IsConnection("xmpp", "open"));
  client->timeoutSeconds = 600;
  std::vector<std::string> order;
  client->Reconnect(
      [&order](bool ok, XmppClient::AuthResult) { order.push_back(ok ? "signed in" : "failed"); });
  ASSERT_TRUE(Pump([&] { return !order.empty(); }));
  EXPECT_THAT(order, ElementsAre("signed in"));
  EXPECT_EQ(Count(IsConnection("xmpp", "open")), opened + 1);
  client->RemoveConnectionStateHandler(&recorder);
}

// Stanzas much larger than a TLS record arrive whole and in order.
TEST_F(XmppClientTest, StanzasOfManyTlsRecordsArriveWhole) {
  const std::unique_ptr<ListenedClient> listened = SignInListened();
  const MessageTextRecorder& heard = listened->heard;
  std::string large;
  for (int i = 0; large.size() < 1000 * 1000; ++i) large += std::to_string(i) + ' ';
  SendRaw({{IncomingChat("big1", large), 1},
           {IncomingChat("small", "between"), 1},
           {IncomingChat("big2", large.substr(17, 40000)), 1}});
  ASSERT_TRUE(Pump([&] { return heard.texts().size() >= 3; }, kLongWait));
  EXPECT_THAT(heard.texts(), ElementsAre(large, "between", large.substr(17, 40000)));
  ExpectSameConnection(*listened);
}

TEST_F(XmppClientTest, EchoAcknowledgesTheSendWithTheServersCopy) {
  auto client = NewClient();
  FailureRecorder failures;
  client->AddMessageHandler(&failures);
  ExpectSignedIn(*client);
  SendResult result;
  Send(*client, "100", &result);
  ASSERT_TRUE(Pump([&] { return result.calls > 0; }));
  EXPECT_TRUE(result.ok);
  ASSERT_NE(result.message, nullptr);
  EXPECT_EQ(result.message->clientMessageID, "100");
  EXPECT_EQ(result.message->text, "hello <&>");
  EXPECT_EQ(result.message->messageID.rfind("srv", 0), 0u);
  EXPECT_GT(result.message->createdAt, 0);
  // No failure follows once the time-out has passed.
  Pump([] { return false; }, Scaled(milliseconds(2500)));
  EXPECT_EQ(result.calls, 1);
  EXPECT_TRUE(failures.failures().empty());

  // Nor is the acknowledged send sent again by the next connection.
  ConnectionStateRecorder recorder(client.get());
  client->AddConnectionStateHandler(&recorder);
  bool ok = false;
  EXPECT_EQ(Request([&](auto done) { client->Disconnect(done); }, &ok), 1);
  EXPECT_TRUE(ok);
  client->MaybeAttemptReconnect();
  ASSERT_TRUE(WaitChanges(recorder, 2));
  EXPECT_THAT(recorder.states(), ElementsAre(XmppClient::kConnecting, XmppClient::kConnected));
  // The presence goes out after anything resent, and the service keeps order.
  EXPECT_EQ(
      Request([&](auto done) { client->SendPresenceByStatus(User::kStatusOnline, done); }, &ok), 1);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Count(IsStanza("message", "chat")), 1u);
}

// What arrives raises its conversation's unread pair (shown in the low half,
// all in the high half): a direct message from another both, a channel
// message that names nobody only all, the user's own and a feed nothing.
TEST_F(XmppClientTest, ArrivingMessagesRaiseTheUnreadPairOfTheirConversation) {
  auto client = NewClient();
  ExpectSignedIn(*client);
  const std::string domain = service().domain();
  const auto stanza = [&domain](const std::string& type, const std::string& from,
                                const std::string& inner) {
    return "<message type='" + type + "' id='m-" + from + "' from='" + from + "' to='u1@" + domain +
           "'><body>hi</body>" + inner + "<tstamp>1700000000.000</tstamp></message>";
  };
  const std::string direct = "<bx_ft>1</bx_ft><bx_tt>2</bx_tt><bx_type>1</bx_type><bx_sid>";
  const struct {
    const char* name;
    std::string xml;
    std::string conversation;
    uint64_t shown;
    uint64_t all;
  } cases[] = {
      {"a direct message from another",
       stanza("chat", "u2@" + domain + "/desk", direct + "im-unread</bx_sid>"), "im-unread", 1, 1},
      {"the user's own from another device",
       stanza("chat", "u1@" + domain + "/phone", direct + "im-mine</bx_sid>"), "im-mine", 0, 0},
      {"a channel message naming nobody",
       stanza("groupchat", "c-unread@channel." + domain + "/u2",
              "<bx_ft>1</bx_ft><bx_tt>1</bx_tt><bx_type>1</bx_type>"),
       "c-unread", 0, 1},
      {"a feed", stanza("headline", "svc@" + domain, "<bx_type>0</bx_type><bx_tt>1</bx_tt>"), "", 0,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(
        json::Int32(service().Command({{"op", "send"}, {"to", "u1"}, {"xml", c.xml}}), "count"), 1);
    // The ping's answer follows the message on the stream.
    bool ok = false;
    EXPECT_EQ(Request([&](auto done) { client->SendPingToServer(done); }, &ok), 1);
    const uint64_t pair = client->NumUnreadInChannelFromMemCache(c.conversation);
    EXPECT_EQ(pair & 0xffffffffu, c.shown);
    EXPECT_EQ(pair >> 32, c.all);
  }
}

// Only a message a row shows is unread: the sender kinds no row draws raise
// no pair, direct or in a channel; a row that says it cannot be shown does.
TEST_F(XmppClientTest, OnlyMessagesARowShowsRaiseTheUnreadPair) {
  auto client = NewClient();
  ExpectSignedIn(*client);
  const std::string domain = service().domain();
  const struct {
    const char* name;
    std::string sender_kind;
    std::string content;
    uint64_t counted;
  } cases[] = {
      {"no sender kind", "0", "1", 0},
      {"a member", "1", "1", 1},
      {"a service", "2", "1", 1},
      {"a file", "3", "6", 1},
      {"sender kind 4", "4", "1", 0},
      {"an unknown sender kind", "99", "1", 0},
      {"the wire's -1", "4294967295", "1", 0},
      {"none given", "", "1", 0},
      {"content no row draws, shown as such", "1", "14", 1},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string n = std::to_string(i++);
    const std::string kinds = "<bx_ft>" + c.sender_kind + "</bx_ft><bx_type>" + c.content +
                              "</bx_type><bx_entity>{\"_id\":\"f1\"}</bx_entity>" +
                              "<tstamp>1700000000.000</tstamp>";
    const std::string direct = "<message type='chat' id='d" + n + "' from='u2@" + domain +
                               "/desk' to='u1@" + domain + "'><body>hi</body><bx_tt>2</bx_tt>" +
                               "<bx_sid>im-k" + n + "</bx_sid>" + kinds + "</message>";
    const std::string channel = "<message type='groupchat' id='g" + n + "' from='c-k" + n +
                                "@channel." + domain + "/u2' to='u1@" + domain +
                                "'><body>hi</body><bx_tt>1</bx_tt>" + kinds + "</message>";
    for (const std::string& xml : {direct, channel}) {
      ASSERT_EQ(
          json::Int32(service().Command({{"op", "send"}, {"to", "u1"}, {"xml", xml}}), "count"), 1);
    }
    // The ping's answer follows the messages on the stream.
    bool ok = false;
    EXPECT_EQ(Request([&](auto done) { client->SendPingToServer(done); }, &ok), 1);
    EXPECT_EQ(client->NumUnreadInChannelFromMemCache("im-k" + n), c.counted << 32 | c.counted);
    EXPECT_EQ(client->NumUnreadInChannelFromMemCache("c-k" + n), c.counted << 32);
  }
}

// The user's other device may pick the same client message id: its message
// is no acknowledgement of this device's send.
// Copies that carry the pending send's client message id but are not its
// echo arrive first: only the echo acknowledges the send.
TEST_F(XmppClientTest, OnlyThisDevicesCopyInTheSameConversationAcknowledgesTheSend) {
  auto client = NewClient();
  client->timeoutSeconds = 10;
  ExpectSignedIn(*client);
  Set({{"echo", "hold"}});
  SendResult result;
  Send(*client, "400", &result);
  ASSERT_TRUE(service().WaitEvent(IsStanza("message", "chat")));
  struct Copy {
    const char* name;
    std::string attributes;
  };
  const std::vector<Copy> copies = {
      {"another device", "from='u1@brixo.test/phone' to='u2@brixo.test' client_id='phone'"},
      {"another conversation", "from='u1@brixo.test/dev1' to='u3@brixo.test' client_id='dev1'"},
      {"another member", "from='u2@brixo.test/dev1' to='u1@brixo.test' client_id='dev1'"},
  };
  for (const Copy& copy : copies) {
    SCOPED_TRACE(copy.name);
    const std::string stanza =
        DirectMessageStanza(copy.attributes + " id='srv-copy' client_message_id='400'", copy.name,
                            "<tstamp>1700000000.000</tstamp>");
    ASSERT_EQ(
        json::Int32(service().Command({{"op", "send"}, {"to", "u1"}, {"xml", stanza}}), "count"),
        1);
    // The ping's answer follows the message on the stream.
    bool ok = false;
    EXPECT_EQ(Request([&](auto done) { client->SendPingToServer(done); }, &ok), 1);
    EXPECT_EQ(result.calls, 0);
  }

  ASSERT_TRUE(json::Bool(service().Command({{"op", "release_held"}}), "ok"));
  ASSERT_TRUE(Pump([&] { return result.calls > 0; }));
  EXPECT_TRUE(result.ok);
  ASSERT_NE(result.message, nullptr);
  EXPECT_EQ(result.message->clientID, "dev1");
  EXPECT_EQ(result.message->text, "hello <&>");
}

TEST_F(XmppClientTest, UnacknowledgedSendFailsOnceAndTellsEveryMessageListener) {
  auto client = NewClient();
  FailureRecorder first;
  FailureRecorder second;
  client->AddMessageHandler(&first);
  client->AddMessageHandler(&second);
  ExpectSignedIn(*client);
  Set({{"echo", "drop_to_sender"}});
  SendResult result;
  Send(*client, "200", &result);
  ASSERT_TRUE(Pump([&] { return result.calls > 0; }));
  MainQueue::RunUntilIdle();
  EXPECT_EQ(result.calls, 1);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, nullptr);
  EXPECT_THAT(first.failures(), ElementsAre("200"));
  EXPECT_THAT(second.failures(), ElementsAre("200"));
  // The acknowledgement check of the pending send asked the server for a ping.
  EXPECT_TRUE(service().WaitEvent(IsPing()));

  // Nothing of the failed send is left to resend after a reconnect.
  ConnectionStateRecorder recorder(client.get());
  client->AddConnectionStateHandler(&recorder);
  Set({{"echo", "immediate"}});
  Kick("abort");
  ASSERT_TRUE(WaitChanges(recorder, 1));
  client->MaybeAttemptReconnect();
  ASSERT_TRUE(WaitChanges(recorder, 3));
  EXPECT_THAT(recorder.states(), ElementsAre(XmppClient::kDisconnected, XmppClient::kConnecting,
                                             XmppClient::kConnected));
  // The presence goes out after anything resent, and the service keeps order.
  bool ok = false;
  EXPECT_EQ(
      Request([&](auto done) { client->SendPresenceByStatus(User::kStatusOnline, done); }, &ok), 1);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Count(IsStanza("message", "chat")), 1u);
  EXPECT_EQ(result.calls, 1);
}

TEST_F(XmppClientTest, KickedClientReconnectsAfterTheCheckAndResendsTheMessage) {
  auto client = NewClient();
  client->timeoutSeconds = 10;
  ConnectionStateRecorder recorder(client.get());
  client->AddConnectionStateHandler(&recorder);
  ExpectSignedIn(*client);
  Kick("abort");
  ASSERT_TRUE(WaitChanges(recorder, 1));
  SendResult result;
  Send(*client, "300", &result);
  ASSERT_TRUE(Pump([&] { return result.calls > 0; }));
  EXPECT_TRUE(result.ok);
  ASSERT_NE(result.message, nullptr);
  EXPECT_EQ(result.message->clientMessageID, "300");
  EXPECT_THAT(recorder.states(), ElementsAre(XmppClient::kDisconnected, XmppClient::kConnecting,
                                             XmppClient::kConnected));
  // The new connection verified the certificate again.
  EXPECT_TRUE(Pump([&] { return Count(IsConnection("xmpp", "tls")) == 2; }));
  EXPECT_EQ(Count(IsStanza("message", "chat")), 1u);
  EXPECT_EQ(client->ticketsLeft, 3u);
}

// A send given while no connection is up is held, not written into the
// dead stream: it goes once with the connection the app asks for (a sign-in
// of its own, no back-off) and its echo ends it.
TEST_F(XmppClientTest, SendWhileDisconnectedGoesOnceWithTheNextConnection) {
  const auto listened = SignInListened();
  XmppClient& client = *listened->client;
  client.timeoutSeconds = ScaledSeconds(20);
  client.autoReconnect = false;
  Kick("abort");
  ASSERT_TRUE(WaitChanges(listened->states, 1));
  SendResult result;
  Send(client, "500", &result);
  Pump([] { return false; }, Scaled(milliseconds(500)));
  EXPECT_EQ(result.calls, 0) << "held, not failed";
  EXPECT_EQ(Count(IsStanza("message", "chat")), 0u);

  EXPECT_TRUE(SignIn(client).ok);
  ASSERT_TRUE(Pump([&] { return result.calls > 0; }));
  EXPECT_TRUE(result.ok);
  // Long enough for a second copy or completion to show.
  Pump([] { return false; }, Scaled(milliseconds(500)));
  EXPECT_EQ(Count(IsStanza("message", "chat")), 1u);
  EXPECT_EQ(result.calls, 1);
}

// A send in flight when the connection breaks fails exactly once, on the main
// queue, and is not sent again by the connection that replaces it: whether it
// arrived is unknown, and the user decides.
TEST_F(XmppClientTest, SendInFlightFailsOnceWhenTheConnectionBreaks) {
  struct Case {
    const char* name;
    const char* id;
    bool pings_unanswered;  // otherwise the server closes the stream
  };
  const Case cases[] = {{"server closes the stream", "401", false},
                        {"pings unanswered", "402", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = NewClient();
    client->timeoutSeconds = 20;
    client->keepAliveSeconds = c.pings_unanswered ? 1 : 60;
    ConnectionStateRecorder recorder(client.get());
    client->AddConnectionStateHandler(&recorder);
    ExpectSignedIn(*client);
    Set({{"echo", "hold"}});
    const size_t stanzas = Count(IsStanza("message", "chat"));
    int calls = 0;
    bool ok = false;
    bool on_main_thread = false;
    client->SendTextMessage(ChatStanza(c.id, "x"), kPeer, c.id,
                            [&](bool sent, std::unique_ptr<Message>) {
                              ++calls;
                              ok = sent;
                              on_main_thread = MainQueue::IsMainThread();
                            });
    ASSERT_TRUE(Pump([&] { return Count(IsStanza("message", "chat")) > stanzas; }));
    // The first copy stays held; only the copy sent again is answered.
    Set({{"echo", "immediate"}});
    if (c.pings_unanswered) {
      Set({{"ping", "silent"}});
    } else {
      Kick("graceful");
    }
    ASSERT_TRUE(WaitChanges(recorder, 1));
    if (c.pings_unanswered) {
      Set({{"ping", "reply"}});
    } else {
      // What the session's connection listener does.
      client->MaybeAttemptReconnect();
    }
    ASSERT_TRUE(Pump([&] { return calls > 0; }, Scaled(kExpectedWait)));
    ASSERT_TRUE(Pump([&] { return recorder.states().back() == XmppClient::kConnected; }));
    // Long enough for a second completion or a time-out to show.
    Pump([] { return false; }, Scaled(milliseconds(1500)));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(on_main_thread);
    EXPECT_EQ(Count(IsStanza("message", "chat")), stanzas + 1) << "not sent again";
    client->RemoveConnectionStateHandler(&recorder);
  }
}

TEST_F(XmppClientTest, PresenceCompletesWithItsEchoOrFailsAndChecksTheConnection) {
  auto client = NewClient();
  client->timeoutSeconds = 1;
  StatusRecorder statuses;
  client->AddUserStatusHandler(&statuses);
  ExpectSignedIn(*client);
  bool ok = false;
  EXPECT_EQ(Request([&](auto done) { client->SendPresenceByStatus(User::kStatusAway, done); }, &ok),
            1);
  EXPECT_TRUE(ok);
  // Listeners hear the echo after the completion is posted. Priority 5 reads
  // as online before any "show" is looked at.
  EXPECT_TRUE(Pump([&] { return !statuses.statuses().empty(); }));
  EXPECT_THAT(statuses.statuses(),
              testing::Contains(std::pair<std::string, User::Status>("u1", User::kStatusOnline)));
  const auto sent = service().WaitEvent([](const Json& event) {
    return IsStanza("presence")(event) &&
           json::Text(event, "xml").find("<show>away</show>") != std::string::npos;
  });
  ASSERT_TRUE(sent);
  EXPECT_THAT(json::Text(*sent, "xml"), testing::HasSubstr("<priority>5</priority>"));

  Set({{"presence", "drop_own"}});
  EXPECT_EQ(
      Request([&](auto done) { client->SendPresenceByStatus(User::kStatusOnline, done); }, &ok), 1);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(service().WaitEvent(IsPing()));
}

// A round of three pings outlasts the one-second interval here: ticks that
// find a round running must not start another one, or a second round fails
// after the first renewal and drops the connection it brought up.
TEST_F(XmppClientTest, SilentServerIsPingedThreeTimesThenReconnected) {
  auto client = NewClient();
  client->keepAliveSeconds = 1;
  ConnectionStateRecorder recorder(client.get());
  client->AddConnectionStateHandler(&recorder);
  ExpectSignedIn(*client);
  const auto first = service().WaitEvent(IsConnection("xmpp", "bound"));
  ASSERT_TRUE(first);
  const int32_t first_connection = json::Int32(*first, "conn");
  const auto on = [](int32_t connection, const TestService::Predicate& predicate) {
    return [connection, predicate](const Json& event) {
      return predicate(event) && json::Int32(event, "conn") == connection;
    };
  };
  Set({{"ping", "silent"}});
  ASSERT_TRUE(WaitChanges(recorder, 2));
  Set({{"ping", "reply"}});
  const auto second = service().WaitEvent(
      [&](const Json& event) {
        return IsConnection("xmpp", "bound")(event) &&
               json::Int32(event, "conn") != first_connection;
      },
      milliseconds(15000));
  ASSERT_TRUE(second);
  const int32_t second_connection = json::Int32(*second, "conn");
  // Two ticks on the new connection: a round left over from the old one
  // would have failed by then.
  ASSERT_TRUE(
      Pump([&] { return Count(on(second_connection, IsPing())) >= 2; }, Scaled(kExpectedWait)));
  ASSERT_TRUE(Pump([&] { return client->ticketsLeft == 3u && recorder.changes().size() >= 3; }));
  EXPECT_EQ(Count(on(first_connection, IsPing())), 3u);
  EXPECT_EQ(Count(IsConnection("xmpp", "open")), 2u);
  const auto changes = recorder.changes();
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].state, XmppClient::kDisconnected);
  EXPECT_EQ(changes[0].error, XmppClient::kErrorPingFailed);
  EXPECT_EQ(changes[1].state, XmppClient::kConnecting);
  EXPECT_EQ(changes[1].error, XmppClient::kErrorNone);
  EXPECT_EQ(changes[2].state, XmppClient::kConnected);
  EXPECT_EQ(changes[2].tickets, 3u);
  EXPECT_EQ(client->state(), XmppClient::kConnected);
}

// Two checks of one dead connection (here two reconnect decisions whose
// pings share an id, so both fail at once) renew it once: the second
// verdict is about a connection that is already gone.
TEST_F(XmppClientTest, TwoFailedChecksOfOneConnectionRenewItOnce) {
  auto client = NewClient();
  ConnectionStateRecorder recorder(client.get());
  client->AddConnectionStateHandler(&recorder);
  ExpectSignedIn(*client);
  FixedClock clock;
  Set({{"ping", "silent"}});
  client->MaybeAttemptReconnect();
  client->MaybeAttemptReconnect();
  ASSERT_TRUE(Pump([&] { return Count(IsPing()) >= 2; }));
  ASSERT_TRUE(WaitChanges(recorder, 2));
  Set({{"ping", "reply"}});
  ASSERT_TRUE(WaitChanges(recorder, 3));
  EXPECT_THAT(recorder.states(), ElementsAre(XmppClient::kDisconnected, XmppClient::kConnecting,
                                             XmppClient::kConnected));
  EXPECT_EQ(Count(IsConnection("xmpp", "open")), 2u);
  EXPECT_EQ(client->ticketsLeft, 3u);
}

TEST_F(XmppClientTest, ErrorRepliesToPingsCountAsAlive) {
  auto client = NewClient();
  client->keepAliveSeconds = 1;
  ConnectionStateRecorder recorder(client.get());
  client->AddConnectionStateHandler(&recorder);
  ExpectSignedIn(*client);
  Set({{"ping", "error"}});
  client->ticketsLeft = 1;
  ASSERT_TRUE(Pump([&] { return Count(IsPing()) >= 4; }));
  EXPECT_TRUE(Pump([&] { return client->ticketsLeft == 3u; }));
  EXPECT_TRUE(recorder.changes().empty());
}

TEST_F(XmppClientTest, ReconnectDecisionSpendsTicketsAndLeavesTheRestToTheBackoff) {
  auto client = NewClient();
  client->reconnectBackoffFirstMilliseconds = 50;
  ConnectionStateRecorder recorder(client.get());
  client->AddConnectionStateHandler(&recorder);
  ExpectSignedIn(*client);

  // Connected, no tickets: reported once; the back-off's ping then finds the
  // connection alive and reports it back.
  client->ticketsLeft = 0;
  client->MaybeAttemptReconnect();
  ASSERT_TRUE(WaitChanges(recorder, 2));
  EXPECT_EQ(recorder.changes()[0].state, XmppClient::kDisconnected);
  EXPECT_EQ(recorder.changes()[0].error, XmppClient::kErrorOutOfTickets);
  EXPECT_EQ(recorder.changes()[1].state, XmppClient::kConnected);
  EXPECT_EQ(client->state(), XmppClient::kConnected);
  EXPECT_EQ(Count(IsConnection("xmpp", "open")), 1u);

  // Disconnected with tickets: one is spent on a connection that is refused,
  // which adds no second report of the same loss. The tickets alone decide
  // here.
  client->reconnectBackoffFirstMilliseconds = 60000;
  client->ticketsLeft = 3;
  Set({{"accept", "refuse"}, {"port", "xmpp"}});
  Kick("graceful");
  ASSERT_TRUE(WaitChanges(recorder, 3));
  EXPECT_EQ(recorder.changes()[2].state, XmppClient::kDisconnected);
  EXPECT_EQ(recorder.changes()[2].error, XmppClient::kErrorClosed);
  client->MaybeAttemptReconnect();
  ASSERT_TRUE(WaitChanges(recorder, 4));
  EXPECT_EQ(recorder.changes()[3].state, XmppClient::kConnecting);
  ASSERT_TRUE(Pump([&] { return client->error() == XmppClient::kErrorClosed; }))
      << "the refused connection is reported";
  Pump([] { return false; }, Scaled(milliseconds(300)));
  EXPECT_EQ(recorder.changes().size(), 4u);
  EXPECT_EQ(client->ticketsLeft, 2u);

  // Accepted again: the new connection refills the tickets.
  Set({{"accept", "normal"}, {"port", "xmpp"}});
  client->MaybeAttemptReconnect();
  ASSERT_TRUE(Pump([&] {
    const auto changes = recorder.changes();
    return !changes.empty() && changes.back().state == XmppClient::kConnected;
  }));
  EXPECT_EQ(recorder.changes()[4].state, XmppClient::kConnecting);
  EXPECT_EQ(recorder.changes().back().tickets, 3u);
  EXPECT_TRUE(Pump([&] { return Count(IsConnection("xmpp", "bound")) == 2; }));
}

TEST_F(XmppClientTest, WithoutAutoReconnectFailedPingsOnlyReportTheLoss) {
  auto client = NewClient();
  client->keepAliveSeconds = 1;
  client->autoReconnect = false;
  ConnectionStateRecorder recorder(client.get());
  client->AddConnectionStateHandler(&recorder);
  ExpectSignedIn(*client);
  Set({{"ping", "silent"}});
  ASSERT_TRUE(WaitChanges(recorder, 1));
  // Long enough for a reconnect to have shown.
  Pump([] { return false; }, Scaled(milliseconds(1500)));
  for (const auto& change : recorder.changes()) {
    EXPECT_EQ(change.state, XmppClient::kDisconnected);
    EXPECT_EQ(change.error, XmppClient::kErrorPingFailed);
  }
  EXPECT_EQ(Count(IsConnection("xmpp", "open")), 1u);
}

// A replaced client fails what it still holds, once each, and does nothing
// later: callers never wait forever and never hear twice.
TEST_F(XmppClientTest, ReplacedClientsFailWhatIsPendingOnceAndNothingLater) {
  Set({{"accept", "stall"}, {"port", "xmpp"}});
  int failed = 0;
  int succeeded = 0;
  const auto count = [&](bool ok) { ++(ok ? succeeded : failed); };
  for (int i = 0; i < 20; ++i) {
    auto client = NewClient();
    client->timeoutSeconds = 1;
    XmppClient::ResetSharedClient(client);
    client->SignIn([&](bool ok, XmppClient::AuthResult) { count(ok); });
    client->SendPresenceByStatus(User::kStatusOnline, [&](bool ok) { count(ok); });
    client->SendTextMessage(ChatStanza(std::to_string(i), "x"), kPeer, std::to_string(i),
                            [&](bool ok, std::unique_ptr<Message>) { count(ok); });
    Pump([] { return false; }, milliseconds(50));
  }
  XmppClient::ResetSharedClient(nullptr);
  EXPECT_EQ(XmppClient::SharedClient(), nullptr);
  Pump([] { return false; }, Scaled(milliseconds(1500)));
  EXPECT_EQ(failed, 60);
  EXPECT_EQ(succeeded, 0);
}

// Two callers of one request while it is pending. Each case waits out every
// time-out, so each is a test of its own: the parts of the program run them
// side by side.
class XmppClientRepeatTest : public XmppClientTest, public testing::WithParamInterface<size_t> {
 public:
  using Done = std::function<void(bool)>;
  struct Case {
    const char* name;
    bool signed_in;  // before the two requests
    std::function<void(XmppClient&, Done)> start;
    // Where the order of events decides, only "once" is asked.
    std::optional<bool> first;
    std::optional<bool> second;
  };

  static const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"SignIn", false,
         [](XmppClient& client, Done done) {
           client.SignIn([done](bool ok, XmppClient::AuthResult) { done(ok); });
         },
         false, true},
        // The first may be done before the second is asked; the second then
        // finds the client down and waits out its time.
        {"Disconnect", true, [](XmppClient& client, Done done) { client.Disconnect(done); },
         std::nullopt, std::nullopt},
        {"Reconnect", true,
         [](XmppClient& client, Done done) {
           client.Reconnect([done](bool ok, XmppClient::AuthResult) { done(ok); });
         },
         std::nullopt, std::nullopt},
        {"Presence", true,
         [](XmppClient& client, Done done) {
           client.SendPresenceByStatus(User::kStatusAway, done);
         },
         // The echo of the presence sent at sign-in may answer the first.
         std::nullopt, true},
        {"SendWithTheSameClientMessageId", true,
         [](XmppClient& client, Done done) {
           client.SendTextMessage(ChatStanza("501", "x"), kPeer, "501",
                                  [done](bool ok, std::unique_ptr<Message>) { done(ok); });
         },
         true, false},
    };
    return cases;
  }
};

TEST_P(XmppClientRepeatTest, RequestsRepeatedWhilePendingCompleteEveryCallerOnce) {
  const Case& c = Cases()[GetParam()];
  auto client = NewClient();
  // Long enough for a disconnect under ThreadSanitizer on a busy machine.
  client->timeoutSeconds = ScaledSeconds(3);
  if (c.signed_in) ExpectSignedIn(*client);
  int calls[2] = {0, 0};
  bool results[2] = {false, false};
  // A message's echo waits until the second caller was answered: on a busy
  // machine the first send could otherwise be done before the second asks.
  Set({{"echo", "hold"}});
  for (int i = 0; i < 2; ++i) {
    c.start(*client, [&calls, &results, i](bool ok) {
      ++calls[i];
      results[i] = ok;
    });
  }
  EXPECT_TRUE(Pump([&] { return calls[1] > 0; }));
  // Echoes go at once again before the held ones are let go: a message that
  // reaches the service between the two is echoed either way.
  Set({{"echo", "immediate"}});
  ASSERT_TRUE(json::Bool(service().Command({{"op", "release_held"}}), "ok"));
  EXPECT_TRUE(Pump([&] { return calls[0] > 0 && calls[1] > 0; }));
  // Past every time-out, then retired: neither may complete again.
  Pump([] { return false; }, Scaled(milliseconds(3500)));
  client.reset();
  MainQueue::RunUntilIdle();
  EXPECT_EQ(calls[0], 1);
  EXPECT_EQ(calls[1], 1);
  if (c.first) {
    EXPECT_EQ(results[0], *c.first);
  }
  if (c.second) {
    EXPECT_EQ(results[1], *c.second);
  }
}

INSTANTIATE_TEST_SUITE_P(EachRequest, XmppClientRepeatTest,
                         testing::Range<size_t>(0, XmppClientRepeatTest::Cases().size()),
                         [](const auto& info) {
                           return std::string(XmppClientRepeatTest::Cases()[info.param].name);
                         });

TEST_F(XmppClientTest, ReconnectOfAClientRetiredMeanwhileStillAnswers) {
  auto client = NewClient();
  ExpectSignedIn(*client);
  int calls = 0;
  bool ok = true;
  client->Reconnect([&](bool signed_in, XmppClient::AuthResult) {
    ++calls;
    ok = signed_in;
  });
  client.reset();
  EXPECT_TRUE(Pump([&] { return calls > 0; }));
  MainQueue::RunUntilIdle();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(ok);
}

TEST_F(XmppClientTest, ListenerRemovedDuringABurstIsNeverCalledAfterRemoveReturns) {
  constexpr int kBurst = 1000;
  auto client = NewClient();
  ExpectSignedIn(*client);
  CountingListener removed;
  CountingListener witness;
  client->AddMessageHandler(&removed);
  client->AddMessageHandler(&witness);
  std::string burst;
  for (int i = 0; i < kBurst; ++i) {
    burst += "<message type='chat' id='b" + std::to_string(i) +
             "' from='u2@brixo.test/phone' to='u1@brixo.test' client_message_id='" +
             std::to_string(i) +
             "' client_id='phone'><body>x</body><bx_ft>1</bx_ft><bx_tt>2</bx_tt>"
             "<bx_type>1</bx_type><bx_sid>im1</bx_sid></message>";
  }
  ASSERT_EQ(json::Int32(service().Command({{"op", "send"}, {"to", "u1"}, {"xml", burst}}), "count"),
            1);
  ASSERT_TRUE(Pump([&] { return removed.heard > 0; }));
  client->RemoveMessageHandler(&removed);
  removed.removed = true;
  ASSERT_TRUE(Pump([&] { return witness.heard == kBurst; }, Scaled(milliseconds(30000))));
  EXPECT_EQ(removed.late, 0);
  client->RemoveMessageHandler(&witness);
}

// Holds the engine thread inside a listener call until the main thread got
// past the client's replacement, or the wait for an event went by.
class BlockingListener : public ConnectionStateHandler {
 public:
  void HandleConnectionStateChanged(XmppClient::ConnectionState) override {
    std::unique_lock lock(mutex);
    if (entered) return;
    entered = true;
    changed.notify_all();
    changed.wait_for(lock, kWait, [&] { return replaced; });
    replaced_during_call = replaced;
    left = true;
    changed.notify_all();
  }

  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool replaced = false;
  bool replaced_during_call = false;
  bool left = false;
};

TEST_F(XmppClientTest, ReplacingTheClientDoesNotWaitForItsEngineThread) {
  auto client = NewClient();
  BlockingListener listener;
  client->AddConnectionStateHandler(&listener);
  XmppClient::ResetSharedClient(client);
  ExpectSignedIn(*client);
  Kick("graceful");
  std::unique_lock lock(listener.mutex);
  ASSERT_TRUE(listener.changed.wait_for(lock, kWait, [&] { return listener.entered; }));
  lock.unlock();
  XmppClient::ResetSharedClient(nullptr);
  lock.lock();
  listener.replaced = true;
  listener.changed.notify_all();
  ASSERT_TRUE(listener.changed.wait_for(lock, kWait, [&] { return listener.left; }));
  EXPECT_TRUE(listener.replaced_during_call);
}

TEST_F(XmppClientTest, LogLeavesOutTheSaslPayload) {
  LogCapture capture;
  auto client = NewClient();
  ExpectSignedIn(*client);
  bool saw_auth = false;
  for (const auto& [level, line] : capture.lines()) {
    if (line.find("<auth ") == std::string::npos) continue;
    saw_auth = true;
    EXPECT_THAT(line, testing::HasSubstr(" bytes]</auth>"));
  }
  for (const auto& [level, line] : capture.lines()) {
    // The start of the PLAIN payload, base64 of "\0u1\0".
    EXPECT_EQ(line.find("AHUxA"), std::string::npos) << line;
  }
  EXPECT_TRUE(saw_auth);
}

}  // namespace
}  // namespace brixo::test
