/*
 * Checks the XMPP side of the test service with gloox clients, and with a raw socket where gloox
 * would not send the data. A test usually sets a mode by command, sends a stanza with its own id
 * and waits until the service reports it as handled. Sync then brings each client up to date
 * before Take empties its queue of received stanzas. That order lets a test claim that nothing
 * arrived without sleeping. A mode stays in force until another command changes it, so loops set
 * it anew in each turn.
 */
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "support/bare_xmpp_client.h"
#include "support/service_fixture.h"
#include "support/time_scale.h"

namespace brixo::test {
namespace {

using std::chrono::milliseconds;

// A plain TCP peer for what gloox will not send (no TLS, broken data).
class RawSocket {
 public:
  // A failed connect is only recorded, so callers ask connected() or notice it when Send fails.
  // SOCK_CLOEXEC keeps the descriptor out of programs started later.
  explicit RawSocket(int port) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawSocket() { close(fd_); }
  // The destructor closes the descriptor, so a copy would close it a second time.
  RawSocket(const RawSocket&) = delete;
  RawSocket& operator=(const RawSocket&) = delete;

  bool connected() const { return connected_; }
  bool Send(const std::string& text) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would
    // end the test program. A partial write counts as failure and is not continued.
    return send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // Reads until `text` has arrived, the peer closes or the time is up.
  bool ReadUntil(const std::string& text, milliseconds timeout) {
    // Fixed once, so a peer that sends a little at a time cannot stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Searches everything received so far, so text split over two reads is found, and text that
    // came with an earlier call succeeds at once.
    while (received_.find(text) == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd fd{fd_, POLLIN, 0};
      // The time left is tested first, because poll takes a negative time-out as waiting without
      // limit.
      if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
      char buffer[4096];
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      received_.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }
  const std::string& received() const { return received_; }

 private:
  int fd_;
  bool connected_ = false;
  std::string received_;
};

// The stream element has no end tag here because it stays open for as long as the connection is
// used.
const char kStreamHeader[] =
    "<?xml version='1.0'?><stream:stream to='brixo.test' xmlns='jabber:client' "
    "xmlns:stream='http://etherx.jabber.org/streams' version='1.0'>";

// all_of is true for an empty range, so without the first test a bare "srv" would count as a
// server id. The unsigned char matters because isdigit is undefined for negative values.
bool AllDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// "srv" and a number.
bool IsServerId(const std::string& id) { return id.starts_with("srv") && AllDigits(id.substr(3)); }

// Seconds with three decimals.
bool IsTimestamp(const std::string& text) {
  // "1700000000.123" passes: the dot is at 10, the size is 10 + 4 and both sides are digits. Text
  // without a dot fails the first comparison, so npos is not used as a position.
  const size_t dot = text.find('.');
  return dot == 10 && AllDigits(text.substr(0, dot)) && text.size() == dot + 4 &&
         AllDigits(text.substr(dot + 1));
}

std::string Child(const gloox::Tag& tag, const std::string& name) {
  const gloox::Tag* child = tag.findChild(name);
  // The placeholder tells a child that is absent from one that is there but empty.
  return child ? child->cdata() : "<missing>";
}

class XmppServiceTest : public ServiceFixture {
 protected:
  std::unique_ptr<BareXmppClient> SignedIn(const std::string& uid, const std::string& resource) {
    auto client = std::make_unique<BareXmppClient>(service(), uid, "xmpp-" + uid, resource);
    // EXPECT, because ASSERT cannot be used in a function that returns a value. After a failed
    // sign-in the test still gets its client.
    EXPECT_TRUE(client->SignIn()) << uid << "/" << resource;
    return client;
  }

  // Waits until the service has handled the stanza with that id, so that
  // what it sent in return is ahead of any marker sent afterwards.
  void WaitHandled(const std::string& id) {
    // Matches by id alone, so each stanza within a test needs a different one.
    ASSERT_TRUE(service().WaitEvent([&id](const Json& event) {
      return json::Text(event, "event") == "stanza" && json::Text(event, "id") == id;
    }));
  }
};

TEST_F(XmppServiceTest, BareGlooxSignsInWithTheTestCa) {
  BareXmppClient client(service(), "u1", "xmpp-u1");
  ASSERT_TRUE(client.SignIn()) << client.tls_status();
  EXPECT_EQ(client.tls_status(), gloox::CertOk);
  const auto bound = service().WaitEvent(IsConnection("xmpp", "bound"));
  ASSERT_TRUE(bound);
  // No resource was passed above, so "desk" is the client's default.
  EXPECT_EQ(json::Text(*bound, "jid"), "u1@brixo.test/desk");
  // gloox waits for both roster answers before onConnect.
  EXPECT_TRUE(service().TakeEvent(IsStanza("iq", "get")));
}

struct SignInFailure {
  const char* name;
  TestService::Certificate certificate;
  // Null when the certificate or the token is what goes wrong. Otherwise it is sent before the
  // client connects, since it changes how the service greets or accepts.
  Json command;
  // The wrong token, "xmpp-u2", is the one u2 signs in with elsewhere, so the case also shows that
  // a token belongs to one user.
  const char* token;
  gloox::ConnectionError reason;
};

TEST(XmppSignInTest, RefusedSignInsEndWithTheMatchingReason) {
  const SignInFailure cases[] = {
      {"second CA", TestService::Certificate::kOtherCa, nullptr, "xmpp-u1", gloox::ConnTlsFailed},
      {"wrong host", TestService::Certificate::kWrongHost, nullptr, "xmpp-u1",
       gloox::ConnTlsFailed},
      {"wrong token", TestService::Certificate::kServer, nullptr, "xmpp-u2",
       gloox::ConnAuthenticationFailed},
      {"no STARTTLS",
       TestService::Certificate::kServer,
       {{"op", "set"}, {"starttls", "off"}},
       "xmpp-u1",
       gloox::ConnTlsNotAvailable},
      {"refused",
       TestService::Certificate::kServer,
       {{"op", "set"}, {"accept", "refuse"}, {"port", "xmpp"}},
       "xmpp-u1",
       gloox::ConnConnectionRefused},
  };
  for (const SignInFailure& failure : cases) {
    SCOPED_TRACE(failure.name);
    // A certificate is given at start, so each case runs its own service.
    auto service = TestService::Start(
        TestService::Options{TestService::BasicScenario(), "", failure.certificate});
    ASSERT_NE(service, nullptr);
    if (!failure.command.is_null()) {
      ASSERT_TRUE(json::Bool(service->Command(failure.command), "ok"));
    }
    BareXmppClient client(*service, "u1", failure.token);
    EXPECT_FALSE(client.SignIn());
    EXPECT_EQ(client.disconnect_reason(), failure.reason);
  }
}

TEST_F(XmppServiceTest, RoutesMessagesByTypeAndMembership) {
  // u1 is signed in twice to show that the account's second device gets copies too. u3 is the one
  // outside channel c1.
  auto a1 = SignedIn("u1", "desk");
  auto a2 = SignedIn("u1", "phone");
  auto b = SignedIn("u2", "desk");
  auto c = SignedIn("u3", "desk");
  const std::vector<BareXmppClient*> all = {a1.get(), a2.get(), b.get(), c.get()};
  struct Case {
    const char* name;
    BareXmppClient* sender;
    std::string type;
    std::string to;
    // Includes the sender, whose own copy comes back to it.
    std::set<BareXmppClient*> receivers;
    std::string from;  // empty: an error goes back to the sender only
  };
  const Case cases[] = {
      {"groupchat",
       a1.get(),
       "groupchat",
       "c1@channel.brixo.test",
       {a1.get(), a2.get(), b.get()},
       "c1@channel.brixo.test/u1"},
      {"chat",
       a1.get(),
       "chat",
       "u2@brixo.test",
       {a1.get(), a2.get(), b.get()},
       "u1@brixo.test/desk"},
      {"chat back",
       b.get(),
       "chat",
       "u1@brixo.test",
       {a1.get(), a2.get(), b.get()},
       "u2@brixo.test/desk"},
      {"non-member", c.get(), "groupchat", "c1@channel.brixo.test", {c.get()}, ""},
      {"unknown user", a2.get(), "chat", "nobody@brixo.test", {a2.get()}, ""},
  };
  std::set<std::string> server_ids;
  int n = 0;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string id = "client-" + std::to_string(++n);
    test.sender->Send("<message type='" + test.type + "' to='" + test.to +
                      "' from='x@brixo.test' id='" + id + "' client_message_id='cm-" + id +
                      "' client_id='dev'><body>a &lt;b&gt; &amp; c</body><bx_ft>1</bx_ft>"
                      "<bx_type>1</bx_type><bx_sid/></message>");
    WaitHandled(id);
    std::string server_id;
    for (BareXmppClient* client : all) {
      ASSERT_TRUE(client->Sync(service()));
      const auto messages = client->Take("message");
      // count() on a set is 0 or 1, so this catches a missing copy, a stray one and a doubled one.
      ASSERT_EQ(messages.size(), test.receivers.count(client)) << client->full_jid();
      if (messages.empty()) continue;
      const gloox::Tag& message = *messages.front();
      if (test.from.empty()) {
        EXPECT_EQ(message.findAttribute("type"), "error");
        // An error keeps the client's id, while a delivered message gets a new one from the
        // service.
        EXPECT_EQ(message.findAttribute("id"), id);
        continue;
      }
      EXPECT_EQ(message.findAttribute("type"), test.type);
      EXPECT_EQ(message.findAttribute("from"), test.from);
      EXPECT_EQ(message.findAttribute("to"), test.to);
      EXPECT_EQ(message.findAttribute("client_message_id"), "cm-" + id);
      EXPECT_EQ(message.findAttribute("client_id"), "dev");
      // The entities were decoded on the way in and must be escaped again on the way out, or the
      // markup characters would break the stanza.
      EXPECT_EQ(Child(message, "body"), "a <b> & c");
      EXPECT_EQ(Child(message, "bx_ft"), "1");
      // bx_sid was sent empty, so its presence is checked and not its text.
      EXPECT_NE(message.findChild("bx_sid"), nullptr);
      EXPECT_TRUE(IsTimestamp(Child(message, "tstamp")));
      EXPECT_TRUE(IsServerId(message.findAttribute("id")));
      // The first copy sets the id that the other receivers' copies must share.
      if (server_id.empty()) server_id = message.findAttribute("id");
      EXPECT_EQ(message.findAttribute("id"), server_id) << "one id for every copy";
    }
    // Stays empty in the error cases. insert reports false if an earlier message already had this
    // id.
    if (!server_id.empty()) {
      EXPECT_TRUE(server_ids.insert(server_id).second);
    }
  }
}

TEST_F(XmppServiceTest, EchoModesDecideWhoGetsAMessage) {
  auto a = SignedIn("u1", "desk");
  auto b = SignedIn("u2", "desk");
  struct Case {
    const char* echo;
    size_t to_sender;
    size_t to_peer;
  };
  const Case cases[] = {{"immediate", 1, 1}, {"drop_to_sender", 0, 1}, {"drop_all", 0, 0}};
  int n = 0;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.echo);
    ASSERT_TRUE(json::Bool(service().Command({{"op", "set"}, {"echo", test.echo}}), "ok"));
    const std::string id = "m" + std::to_string(++n);
    a->Send("<message type='chat' to='u2@brixo.test' id='" + id + "'><body>x</body></message>");
    WaitHandled(id);
    // Both clients catch up before counting, otherwise a zero could just mean that the message was
    // still on its way.
    ASSERT_TRUE(a->Sync(service()));
    ASSERT_TRUE(b->Sync(service()));
    EXPECT_EQ(a->Take("message").size(), test.to_sender);
    EXPECT_EQ(b->Take("message").size(), test.to_peer);
  }
}

TEST_F(XmppServiceTest, HeldMessagesWaitForReleaseHeld) {
  auto a = SignedIn("u1", "desk");
  auto b = SignedIn("u2", "desk");
  ASSERT_TRUE(json::Bool(service().Command({{"op", "set"}, {"echo", "hold"}}), "ok"));
  a->Send("<message type='chat' to='u2@brixo.test' id='held'><body>x</body></message>");
  WaitHandled("held");
  ASSERT_TRUE(b->Sync(service()));
  EXPECT_TRUE(b->Take("message").empty());

  // The count is 1 for one held message, although two copies go out, one to each side.
  EXPECT_EQ(json::Int32(service().Command({{"op", "release_held"}}), "count"), 1);
  size_t to_sender = 0;
  size_t to_peer = 0;
  // Copies may arrive in different rounds and Take removes what it returns, so the totals are
  // added up outside the predicate.
  EXPECT_TRUE(BareXmppClient::PumpUntil({a.get(), b.get()}, [&] {
    to_sender += a->Take("message").size();
    to_peer += b->Take("message").size();
    return to_sender == 1 && to_peer == 1;
  }));
}

TEST_F(XmppServiceTest, PresenceIsEchoedAndSentToOtherAccounts) {
  auto a1 = SignedIn("u1", "desk");
  auto a2 = SignedIn("u1", "phone");
  auto b = SignedIn("u2", "desk");
  for (const char* mode : {"echo", "drop_own"}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(json::Bool(service().Command({{"op", "set"}, {"presence", mode}}), "ok"));
    for (auto* client : {a1.get(), a2.get(), b.get()}) {
      ASSERT_TRUE(client->Sync(service()));
      // Throws away presences from the sign-ins and from the turn before, so that the counts below
      // start from zero.
      client->Take("presence");
    }
    const std::string id = std::string("p-") + mode;
    a1->Send("<presence type='probe' id='" + id + "'><priority>5</priority></presence>");
    WaitHandled(id);
    // Holds for both devices of u1, the sending one and the phone; u2 gets one copy in either
    // mode.
    const size_t own = std::string(mode) == "echo" ? 1 : 0;
    for (auto* client : {a1.get(), a2.get(), b.get()}) {
      ASSERT_TRUE(client->Sync(service()));
      const auto presences = client->Take("presence");
      ASSERT_EQ(presences.size(), client == b.get() ? 1 : own) << client->full_jid();
      if (presences.empty()) continue;
      EXPECT_EQ(presences[0]->findAttribute("from"), "u1@brixo.test/desk");
      EXPECT_EQ(presences[0]->findAttribute("type"), "probe");
      EXPECT_EQ(Child(*presences[0], "priority"), "5");
    }
  }
}

TEST_F(XmppServiceTest, PingModes) {
  auto client = SignedIn("u1", "desk");
  // Drops iq stanzas left over from the sign-in, which would be counted as ping replies.
  client->Take("iq");
  struct Case {
    const char* mode;
    const char* reply_type;  // before the marker; null: none
    bool later;
  };
  const Case cases[] = {{"reply", "result", false},
                        {"error", "error", false},
                        {"silent", nullptr, false},
                        {"delay:300", nullptr, true}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.mode);
    ASSERT_TRUE(json::Bool(service().Command({{"op", "set"}, {"ping", test.mode}}), "ok"));
    const std::string id = std::string("ping-") + test.mode;
    client->Send("<iq type='get' id='" + id + "'><ping xmlns='urn:xmpp:ping'/></iq>");
    WaitHandled(id);
    // For the delayed mode the marker has to overtake the reply, so the queue must still be empty
    // here and the reply is waited for below.
    ASSERT_TRUE(client->Sync(service()));
    auto replies = client->Take("iq");
    if (test.reply_type != nullptr) {
      ASSERT_EQ(replies.size(), 1u);
      EXPECT_EQ(replies[0]->findAttribute("type"), test.reply_type);
      EXPECT_EQ(replies[0]->findAttribute("id"), id);
    } else {
      EXPECT_TRUE(replies.empty());
    }
    if (test.later) {
      EXPECT_TRUE(client->PumpUntil([&] {
        // Keeps the result in `replies`, because Take has emptied the queue and a second call
        // after the wait would find nothing.
        replies = client->Take("iq");
        return !replies.empty();
      }));
      ASSERT_EQ(replies.size(), 1u);
      EXPECT_EQ(replies[0]->findAttribute("id"), id);
    }
  }
}

TEST_F(XmppServiceTest, KickEndsTheConnectionWithItsReason) {
  const std::pair<const char*, gloox::ConnectionError> cases[] = {
      {"graceful", gloox::ConnStreamClosed},
      {"reset", gloox::ConnIoError},
      {"abort", gloox::ConnStreamClosed},
  };
  for (const auto& [mode, reason] : cases) {
    SCOPED_TRACE(mode);
    // The kick ended the connection of the turn before, so each mode needs a fresh sign-in. With
    // one connection for u1 the count is 1.
    auto client = SignedIn("u1", "desk");
    EXPECT_EQ(
        json::Int32(service().Command({{"op", "kick"}, {"uid", "u1"}, {"mode", mode}}), "count"),
        1);
    // The client notices the end only while it is being pumped, so the reason has to be waited
    // for.
    EXPECT_TRUE(client->PumpUntil([&] { return client->disconnect_reason().has_value(); }));
    EXPECT_EQ(client->disconnect_reason(), reason);
  }
}

TEST_F(XmppServiceTest, ASecondBindOfAFullJidReplacesTheFirst) {
  auto first = SignedIn("u1", "desk");
  auto second = SignedIn("u1", "desk");
  EXPECT_TRUE(first->PumpUntil([&] { return first->disconnect_reason().has_value(); }));
  EXPECT_EQ(first->disconnect_reason(), gloox::ConnStreamError);
  EXPECT_TRUE(service().WaitEvent([](const Json& event) {
    return json::Text(event, "state") == "closed" && json::Text(event, "reason") == "replaced";
  }));
  // Checked after the first has gone, to show that the replacement left the new connection in
  // working order.
  ASSERT_TRUE(second->Sync(service()));
  EXPECT_TRUE(second->connected());
}

TEST_F(XmppServiceTest, StalledAcceptSendsNoStreamHeader) {
  ASSERT_TRUE(
      json::Bool(service().Command({{"op", "set"}, {"accept", "stall"}, {"port", "xmpp"}}), "ok"));
  RawSocket socket(service().xmpp_port());
  ASSERT_TRUE(socket.connected());
  // The kernel can complete a connection before the service accepts it, so connected() alone
  // proves little. This event shows that the service has taken the connection.
  ASSERT_TRUE(service().WaitEvent(IsConnection("xmpp", "stalled")));
  ASSERT_TRUE(socket.Send(kStreamHeader));
  // Any XML answer would begin with "<", so this wait is meant to run out; received() then shows
  // that no other byte came either.
  EXPECT_FALSE(socket.ReadUntil("<", Scaled(milliseconds(300))));
  EXPECT_EQ(socket.received(), "");
}

TEST_F(XmppServiceTest, BrokenInputGetsAnErrorAndAnEvent) {
  // The raw socket has no TLS, so the service must offer sign-in on the plain stream.
  ASSERT_TRUE(json::Bool(service().Command({{"op", "set"}, {"starttls", "off"}}), "ok"));
  {
    // The inner block closes this socket before the second half of the test begins.
    RawSocket socket(service().xmpp_port());
    ASSERT_TRUE(socket.Send(kStreamHeader));
    ASSERT_TRUE(socket.ReadUntil("</stream:features>", TestService::kWait));
    ASSERT_TRUE(
        socket.Send("<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' "
                    "mechanism='PLAIN'>not*base64</auth>"));
    EXPECT_TRUE(socket.ReadUntil("<incorrect-encoding/>", TestService::kWait));
    // Takes this error event, so that the wait near the end needs a new one from the broken
    // stanza.
    EXPECT_TRUE(service().WaitEvent(IsEvent("error")));
  }
  // Encryption has to be back on, because the gloox client refuses to sign in without it.
  ASSERT_TRUE(json::Bool(service().Command({{"op", "set"}, {"starttls", "on"}}), "ok"));
  auto client = SignedIn("u1", "desk");
  // The body element is closed by the wrong tag, so this is not well-formed XML and ends the whole
  // stream instead of one stanza.
  client->Send("<message><body>x</message>");
  EXPECT_TRUE(client->PumpUntil([&] { return client->disconnect_reason().has_value(); }));
  EXPECT_EQ(client->disconnect_reason(), gloox::ConnStreamError);
  EXPECT_TRUE(service().WaitEvent(IsEvent("error")));
  // The service goes on serving.
  auto next = SignedIn("u2", "desk");
  EXPECT_TRUE(next->connected());
}

}  // namespace
}  // namespace brixo::test
