/*
 * Drives a signed-in chat session against the test service and checks what sending and receiving
 * leave in three places: the session's SQLite file, the completions of sends and the calls made to
 * listeners. The fixture connects user u1 and registers one recorder for messages and unread
 * counts; a test then sets how the service treats echoes or connections, sends or injects stanzas,
 * and pumps the main queue until the result shows. Completions arrive on that queue, while an echo
 * is stored on the receive thread, so a test chooses what it sees by pumping or by polling the
 * database. The session, the shared client and the clock source are global, so teardown resets
 * them.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/chat/chat_manager.h"
#include "core/chat/message.h"
#include "core/director/director.h"
#include "core/user/team.h"
#include "core/user/token.h"
#include "core/user/user.h"
#include "core/utils/clock.h"
#include "core/utils/main_queue.h"
#include "core/xmpp/memory_cache.h"
#include "core/xmpp/message_handler.h"
#include "core/xmpp/num_unread_handler.h"
#include "core/xmpp/stanza_guard.h"
#include "core/xmpp/xmpp_client.h"
#include "support/connection_state_recorder.h"
#include "support/service_fixture.h"
#include "support/test_director.h"
#include "support/test_environment.h"
#include "support/time_scale.h"
#include "tests/core/chat/database_rows.h"

namespace brixo::test {
namespace {

using std::chrono::milliseconds;

// The longest a condition is pumped for, not a fixed delay: RunUntil returns as soon as its
// condition holds, and false once this time is used up.
const milliseconds kWait = Scaled(kExpectedWait);

// Every listener call, in order, as "kind:id".
class Recorder : public MessageHandler, public NumUnreadHandler {
 public:
  // A received message is heard here first and then by the handler of its kind, so one direct
  // message records "message:d1" and "direct:d1". An error stanza comes with an empty id and
  // records just "message:".
  void HandleMessage(const Message& m) override { Add("message:" + m.messageID); }
  void HandleDirectMessage(const Message& m) override { Add("direct:" + m.messageID); }
  void HandleChannelMessage(const Message& m) override { Add("channel:" + m.messageID); }
  void HandleFeedMessage(const Message& m) override { Add("feed:" + m.messageID); }
  void HandleMessageFailure(const std::string& id) override { Add("failure:" + id); }
  void HandleLateAcknowledgement(const Message& m) override { Add("late:" + m.messageID); }
  // The pair packs two counts: unread messages in the high 32 bits, and in the low 32 those that
  // concern the user, such as mentions. A mention followed by a plain channel message gives "2/1";
  // a direct message counts in both halves.
  void HandleNumUnreadChange(const std::string& channel_id, uint64_t pair) override {
    Add("unread:" + channel_id + "=" + std::to_string(pair >> 32) + "/" +
        std::to_string(pair & 0xffffffffu));
  }
  // Returns a copy made under the lock, so a test can compare or iterate while further calls are
  // being added.
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  void Add(const std::string& call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
  }
  // Mutable because calls() is const and still has to lock.
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

// What the completion of one send left behind. Zero calls means it is still pending, and more than
// one means it was completed twice. Send keeps a raw pointer to it, so it has to outlive the
// pending completion.
struct Delivery {
  int calls = 0;
  bool ok = false;
  std::unique_ptr<Message> message;
};

// A connected session of u1 in team t1 over its own temporary data root, with short time-outs so
// that failures can be waited for.
class ChatManagerSendTest : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so it is checked here
    // before anything builds on the service.
    if (HasFatalFailure()) return;
    root_ = MakeTempDir("chat_send");
    director_ = InstallDirector(root_);
    ASSERT_NE(director_, nullptr);
    client_ = XmppClient::SharedClient();
    client_->ackIntervalSeconds = ScaledSeconds(1);
    client_->keepAliveSeconds = 60;
    int calls = 0;
    // Success adds 1 and failure 100, so the single check for 1 below rejects a failed connection
    // (100) as well as a success reported twice (2).
    director_->Connect(ScaledSeconds(5), [&calls](bool ok) { calls += ok ? 1 : 100; });
    ASSERT_TRUE(MainQueue::RunUntil([&] { return calls > 0; }, kWait));
    ASSERT_EQ(calls, 1);
    // Shortened once the connection is up, whose own limit is the one passed to Connect. Tests
    // that drop or hold echoes wait this time-out out.
    client_->timeoutSeconds = ScaledSeconds(1);
    chat().AddMessageHandler(&recorder_);
    chat().AddNumUnreadHandler(&recorder_);
  }
  void TearDown() override {
    // The director is null when SetUp stopped early, and chat() would dereference it. The recorder
    // was registered by address, so it is taken off before the fixture that owns it goes away.
    if (director_) {
      chat().RemoveMessageHandler(&recorder_);
      chat().RemoveNumUnreadHandler(&recorder_);
    }
    // One test installs a fixed clock; left in place it would reach the tests that run after it in
    // this process.
    Clock::SetSource(nullptr);
    Director::ResetDefaultDirector(nullptr);
    // The fixture drops its own reference first, so it does not keep the client alive past the
    // reset of the shared one.
    client_.reset();
    XmppClient::ResetSharedClient(nullptr);
    ServiceFixture::TearDown();
  }

  // u1 of team t1 with the service's tokens, installed as the default.
  static std::shared_ptr<Director> InstallDirector(const std::string& root) {
    const User me("u1", "ann", "Ann", "", "", User::kStateActive, false);
    auto director = std::make_shared<Director>();
    // A failed Init returns null and leaves the previous default director in place; callers check
    // for null before they use the session.
    if (!director->Init(me, Team("t1", "acme", "Acme"), 0,
                        Token("u1", "access-u1", "xmpp-u1", "secret-u1"), root, "", kTestDeviceId,
                        "1", "APPSTORE")) {
      return nullptr;
    }
    Director::ResetDefaultDirector(director);
    return director;
  }

  // Follows director_, so after a test installs another session this reaches the new manager. It
  // must not be called while director_ is null.
  const ChatManager& chat() const { return *director_->chat_manager(); }
  // Reads the database file under root_ directly and not through the manager. Since root_ stays
  // put when director_ is replaced, it can still inspect the earlier session.
  Rows Select(const std::string& sql) const { return QueryRows(root_ + "/t1/u1/Brixo.db", sql); }

  // Adds the "op" key to a copy of the modes. The assertion ends this helper alone; the calling
  // test goes on with the failure recorded.
  void Set(const Json& modes) {
    Json command = modes;
    command["op"] = "set";
    ASSERT_TRUE(json::Bool(service().Command(command), "ok")) << modes.dump();
  }

  // Delivers `xml` to u1 as if the server sent it.
  void Inject(const std::string& xml) {
    // The count in the reply has to be exactly 1: with no receiver the stanza would be lost, and
    // with two it would be recorded twice.
    ASSERT_EQ(json::Int32(service().Command({{"op", "send"}, {"to", "u1"}, {"xml", xml}}), "count"),
              1);
  }

  // The callback owns nothing but the pointer, and it moves the echo into the delivery. On a
  // failed send the tests expect that message to be null.
  void Send(const Message& message, Delivery* delivery) const {
    chat().SendMessage(message, [delivery](bool ok, std::unique_ptr<Message> echo) {
      ++delivery->calls;
      delivery->ok = ok;
      delivery->message = std::move(echo);
    });
  }

  // Waits for `count` recorded calls, then a little for any that should not come.
  std::vector<std::string> CallsAfter(size_t count) const {
    // The result is dropped on purpose of the caller's check: on a time-out the list comes back
    // short and the comparison fails with its contents shown. A count of 0 holds at once, leaving
    // just the 200 ms in which nothing should arrive.
    MainQueue::RunUntil([&] { return recorder_.calls().size() >= count; }, kWait);
    MainQueue::RunUntil([] { return false; }, Scaled(milliseconds(200)));
    return recorder_.calls();
  }

  size_t Count(const TestService::Predicate& predicate) {
    size_t count = 0;
    for (const Json& event : service().Events()) count += predicate(event) ? 1 : 0;
    return count;
  }

  // Tells whether the completion ran, not whether the send succeeded; that is in ok. Running the
  // queue until idle afterwards lets a second completion already queued raise calls above 1.
  static bool Delivered(const Delivery& delivery) {
    const bool done = MainQueue::RunUntil([&] { return delivery.calls > 0; }, kWait);
    MainQueue::RunUntilIdle();
    return done;
  }

  // Names the data root made in SetUp, even after a test has moved director_ to another one.
  std::string root_;
  std::shared_ptr<Director> director_;
  std::shared_ptr<XmppClient> client_;
  Recorder recorder_;
};

TEST_F(ChatManagerSendTest, EchoReplacesTheSendingCopyWithTheServersCopy) {
  // Taken before the send so that the end of the test can show that one's own message does not
  // count as unread.
  const uint64_t pair_before = MemoryCache::SharedCache()->NumUnread("c1");
  const std::unique_ptr<Message> message = Message::TextMessageForChannel("c1", "hello <all>");
  // Until the server's copy arrives, the stored row goes by "local_" plus the client message id.
  const std::string local_id = "local_" + message->clientMessageID;
  Delivery delivery;
  // The echo waits until the local copies are checked; it could beat the check.
  Set({{"echo", "hold"}});
  Send(*message, &delivery);

  const std::string columns = "select messageId, state, preview, content from ";
  // In these rows state 2 is sending, 1 failed and 0 normal. The queue has not been pumped since
  // Send, so both tables must have been written before SendMessage returned.
  EXPECT_EQ(Select(columns + "message_c1"), (Rows{{local_id, "2", "hello <all>", "hello <all>"}}));
  EXPECT_EQ(Select(columns + "LocalMessageQueue"),
            (Rows{{local_id, "2", "hello <all>", "hello <all>"}}));
  const auto stanza = service().WaitEvent(IsStanza("message", "groupchat"));
  ASSERT_TRUE(stanza.has_value());
  EXPECT_NE(json::Text(*stanza, "xml").find("client_message_id=\"" + message->clientMessageID),
            std::string::npos);

  // Released after the stanza was seen at the service: an earlier release could find no echo held
  // yet, and the one that followed would stay held.
  ASSERT_TRUE(json::Bool(service().Command({{"op", "release_held"}}), "ok"));

  ASSERT_TRUE(Delivered(delivery));
  EXPECT_EQ(delivery.calls, 1);
  EXPECT_TRUE(delivery.ok);
  ASSERT_NE(delivery.message, nullptr);
  EXPECT_EQ(delivery.message->messageID.rfind("srv", 0), 0u);
  EXPECT_EQ(delivery.message->clientMessageID, message->clientMessageID);
  // A single row is expected, so the local copy was replaced and not joined by a second one. Its
  // timestamp is the one the echo carried.
  EXPECT_EQ(
      Select("select messageId, state, timestamp from message_c1"),
      (Rows{{delivery.message->messageID, "0", std::to_string(delivery.message->createdAt)}}));
  EXPECT_GE(delivery.message->createdAt, message->createdAt);
  EXPECT_TRUE(Select("select * from LocalMessageQueue").empty());
  // The echo of a send is told through its completion, so the listeners hear nothing of it.
  EXPECT_TRUE(CallsAfter(0).empty());
  EXPECT_EQ(MemoryCache::SharedCache()->NumUnread("c1"), pair_before);
  // The caller's message is left as it was.
  EXPECT_EQ(message->messageID, "");
  EXPECT_EQ(message->state, MessageState::kNormal);
}

// A first message is stored normally, then file growth is blocked for the second. The refused send
// has to complete once as failed and leave neither a conversation row nor a queue row.
TEST_F(ChatManagerSendTest, ASendTheFullDiskCannotKeepFailsAndWhatWasStoredStays) {
  const std::unique_ptr<Message> kept = Message::TextMessageForChannel("c1", "kept");
  Delivery kept_delivery;
  Send(*kept, &kept_delivery);
  ASSERT_TRUE(Delivered(kept_delivery));
  ASSERT_TRUE(kept_delivery.ok);
  const Rows stored = Select("select messageId, state, content from message_c1");
  ASSERT_EQ(stored.size(), 1u);

  // Every further byte written by this process fails, as on a full disk.
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  // A write past the limit also raises SIGXFSZ, whose default action ends the process. Ignored
  // beforehand, the write just fails with an error that the database can report.
  signal(SIGXFSZ, SIG_IGN);
  rlimit full = previous;
  // Lowers the soft limit alone. The hard limit keeps its value, which is what lets the process
  // raise the soft one again below.
  full.rlim_cur = 1;
  setrlimit(RLIMIT_FSIZE, &full);
  const std::unique_ptr<Message> refused = Message::TextMessageForChannel("c1", "refused");
  Delivery refused_delivery;
  Send(*refused, &refused_delivery);
  const bool delivered = Delivered(refused_delivery);
  // Restored before any assertion, since a failing ASSERT would leave the test with the limit
  // still on. That is why the result of the wait is kept in a variable first.
  setrlimit(RLIMIT_FSIZE, &previous);

  ASSERT_TRUE(delivered);
  EXPECT_EQ(refused_delivery.calls, 1);
  EXPECT_FALSE(refused_delivery.ok);
  EXPECT_EQ(Select("select messageId, state, content from message_c1"), stored);
  EXPECT_TRUE(Select("select * from LocalMessageQueue").empty());
}

// A send names its conversation as it is made: nothing it sends is read back
// through the guard and the XML library, and each echo still finds its send.
TEST_F(ChatManagerSendTest, ASendParsesNothingAndItsEchoStillAcknowledgesIt) {
  // One message for each way of naming a conversation: by channel, and by session id with a peer.
  const std::unique_ptr<Message> sent[] = {Message::TextMessageForChannel("c1", "to a channel"),
                                           Message::TextMessageForIM("s7", "u2", "to a peer")};
  for (const std::unique_ptr<Message>& message : sent) {
    SCOPED_TRACE(message->text);
    Delivery delivery;
    // The counter belongs to this thread, so reading it right before and after Send measures the
    // send itself and not the echo, which the receive thread handles.
    const uint64_t scans = StanzaGuard::ScansOnThisThread();
    Send(*message, &delivery);
    EXPECT_EQ(StanzaGuard::ScansOnThisThread(), scans);
    ASSERT_TRUE(Delivered(delivery));
    EXPECT_TRUE(delivery.ok);
    ASSERT_NE(delivery.message, nullptr);
    EXPECT_EQ(delivery.message->clientMessageID, message->clientMessageID);
  }
}

TEST_F(ChatManagerSendTest, UnacknowledgedSendsFailOnceAndKeepTheirCopies) {
  Set({{"echo", "drop_to_sender"}});
  // Freezes the time at 1700000000500 ms, so both messages get the same createdAt. Their rows can
  // then be told apart by client message id alone, not by time.
  Clock::SetSource([] { return int64_t{1700000000} * 1000 + 500; });
  const auto first = Message::TextMessageForIM("s7", "u2", "one");
  const auto second = Message::TextMessageForIM("s7", "u2", "two");
  ASSERT_EQ(first->createdAt, second->createdAt);
  Delivery delivered_first;
  Delivery delivered_second;
  Send(*first, &delivered_first);
  Send(*second, &delivered_second);

  ASSERT_TRUE(Delivered(delivered_first));
  ASSERT_TRUE(Delivered(delivered_second));
  for (const Delivery* delivery : {&delivered_first, &delivered_second}) {
    EXPECT_EQ(delivery->calls, 1);
    EXPECT_FALSE(delivery->ok);
    EXPECT_EQ(delivery->message, nullptr);
  }
  const std::string id1 = "local_" + first->clientMessageID;
  const std::string id2 = "local_" + second->clientMessageID;
  // The conversation row turns to failed (1), while the queue row remains with state 2. Ordering
  // by content is needed because the two timestamps are equal.
  EXPECT_EQ(Select("select messageId, state, content from message_s7 order by content"),
            (Rows{{id1, "1", "one"}, {id2, "1", "two"}}));
  EXPECT_EQ(Select("select messageId, state from LocalMessageQueue order by content"),
            (Rows{{id1, "2"}, {id2, "2"}}));
  // Half as long again as the one-second time-out, so a second expiry for the same send would show
  // up as another call.
  MainQueue::RunUntil([] { return false; }, Scaled(milliseconds(1500)));
  EXPECT_EQ(delivered_first.calls, 1);
  EXPECT_EQ(delivered_second.calls, 1);
}

// The XMPP port refuses and every connection drops, for less than a send's
// time-out and for many times it; the service lives on and holds its echoes.
// What is typed meanwhile stays sending however long that takes, then goes
// once, in the order typed. Written and never acknowledged, it fails when
// that connection drops too, and the next one does not write it again.
TEST_F(ChatManagerSendTest, HeldSendsGoOnceEachInTheOrderTypedWhateverTheOutageLasts) {
  // The scale turns the one-second time-out into 250 ms. Of the two outages below, 50 ms ends well
  // within it and 2000 ms lasts eight times as long.
  client_->timeScale = 0.25;
  client_->timeoutSeconds = 1;
  client_->reconnectBackoffFirstMilliseconds = 100;
  client_->reconnectBackoffLongestMilliseconds = 400;
  Set({{"echo", "hold"}});
  const auto outage = [this] {
    // New connections are refused before the present one is dropped; the other way round the
    // client could reconnect in between. The wait that follows matters too: a send made before the
    // client notices the loss could count as written.
    Set({{"accept", "refuse"}, {"port", "xmpp"}});
    ASSERT_TRUE(
        json::Bool(service().Command({{"op", "kick"}, {"uid", "u1"}, {"mode", "abort"}}), "ok"));
    ASSERT_TRUE(
        MainQueue::RunUntil([&] { return client_->state() != XmppClient::kConnected; }, kWait));
  };
  const auto sentTimes = [this](const std::string& client_message_id) {
    // The closing quote is part of the search, so an id that merely begins with this one does not
    // match.
    return Count([&](const Json& event) {
      return IsStanza("message")(event) &&
             json::Text(event, "xml").find("client_message_id=\"" + client_message_id + "\"") !=
                 std::string::npos;
    });
  };
  for (const int outage_ms : {50, 2000}) {
    SCOPED_TRACE(std::to_string(outage_ms) + " ms, the time-out 250 ms");
    outage();
    const std::string round = std::to_string(outage_ms);
    const std::unique_ptr<Message> typed[] = {
        Message::TextMessageForChannel("c1", "one " + round),
        Message::TextMessageForIM("s7", "u2", "two " + round),
        Message::TextMessageForChannel("c1", "three " + round)};
    Delivery deliveries[std::size(typed)];
    for (size_t i = 0; i < std::size(typed); ++i) Send(*typed[i], &deliveries[i]);
    // Pumps for the whole outage with a condition that cannot hold, giving any wrong time-out the
    // chance to complete a send.
    MainQueue::RunUntil([] { return false; }, milliseconds(outage_ms));
    for (const Delivery& delivery : deliveries) EXPECT_EQ(delivery.calls, 0);
    // Two typed messages went to c1 and one to s7. In the second round the rows of the first are
    // already failed (1), so the filter on state 2 leaves them out.
    EXPECT_EQ(Select("select state from message_c1 where state = 2"), (Rows{{"2"}, {"2"}}));
    EXPECT_EQ(Select("select state from message_s7 where state = 2"), (Rows{{"2"}}));

    Set({{"accept", "normal"}, {"port", "xmpp"}});
    const auto all_sent = [&] {
      return std::all_of(std::begin(typed), std::end(typed),
                         [&](const auto& m) { return sentTimes(m->clientMessageID) > 0; });
    };
    ASSERT_TRUE(MainQueue::RunUntil(all_sent, kWait));
    // Adds one entry for every matching stanza in the order the service saw them, so the
    // comparison catches a repeated send as well as a swapped one.
    std::vector<std::string> order;
    for (const Json& event : service().Events()) {
      for (const auto& m : typed) {
        if (IsStanza("message")(event) &&
            json::Text(event, "xml").find("client_message_id=\"" + m->clientMessageID + "\"") !=
                std::string::npos) {
          order.push_back(m->text);
        }
      }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"one " + round, "two " + round, "three " + round}));

    // Their echoes held, the connection drops again before the time-out can
    // end them: each fails once, and the next connection writes none again.
    outage();
    Set({{"accept", "normal"}, {"port", "xmpp"}});
    ASSERT_TRUE(
        MainQueue::RunUntil([&] { return client_->state() == XmppClient::kConnected; }, kWait));
    for (Delivery& delivery : deliveries) {
      ASSERT_TRUE(Delivered(delivery));
      EXPECT_EQ(delivery.calls, 1);
      EXPECT_FALSE(delivery.ok);
    }
    // A send after the reconnect: whatever was due went before it.
    Set({{"echo", "immediate"}});
    const auto after = Message::TextMessageForChannel("c1", "after");
    Delivery after_delivery;
    Send(*after, &after_delivery);
    ASSERT_TRUE(Delivered(after_delivery));
    EXPECT_TRUE(after_delivery.ok);
    for (const auto& m : typed) EXPECT_EQ(sentTimes(m->clientMessageID), 1u) << m->text;
    // The pattern needs a space before the round's number, so '% 50' picks "one 50" and "three 50"
    // but neither "after" nor the rows of the other round.
    EXPECT_EQ(Select("select content, state from message_c1 where content like '% " + round +
                     "' order by content"),
              (Rows{{"one " + round, "1"}, {"three " + round, "1"}}));
    // The next round starts from held echoes again, as the first one did.
    Set({{"echo", "hold"}});
  }
}

TEST_F(ChatManagerSendTest, ReceivedMessagesAreSavedCountedAndHandedToListeners) {
  // The fields shared by the built stanzas. The time has a fraction, 1700000100.750, and the rows
  // checked at the end hold 1700000100.
  const std::string tail =
      "<bx_ft>1</bx_ft><bx_type>1</bx_type><bx_client>3</bx_client><bx_mk>1</bx_mk><bx_ac/>"
      "<tstamp>1700000100.750</tstamp>";
  // In a channel stanza the sender is the part after the slash in "from", while the part before
  // the "@" names the channel and so the table.
  auto channel = [&](const std::string& id, const std::string& sender, const std::string& body,
                     const std::string& client_id) {
    return "<message type='groupchat' id='" + id + "' from='c1@channel.brixo.test/" + sender +
           "' to='u1@brixo.test' client_message_id='9' client_id='" + client_id + "'><body>" +
           body + "</body><bx_tt>1</bx_tt><bx_sid/>" + tail + "</message>";
  };
  // A direct message is filed under its session id, not its sender: d1 from u2 and d2 from u1 both
  // land in message_s7.
  auto direct = [&](const std::string& id, const std::string& from, const std::string& sid,
                    const std::string& to = "u1") {
    return "<message type='chat' id='" + id + "' from='" + from + "@brixo.test/phone' to='" + to +
           "@brixo.test' client_message_id='9' client_id='phone'>"
           "<body>hi</body><bx_tt>2</bx_tt><bx_sid>" +
           sid + "</bx_sid>" + tail + "</message>";
  };
  struct Case {
    std::string name;
    std::string xml;
    std::vector<std::string> calls;
    std::string table;  // where the message is saved, or empty
  };
  // Holds a double quote, which would end a quoted SQL name early. The table has to be named after
  // the whole string, and the listeners have to get it unchanged.
  const std::string hostile_sid = R"(x"; DROP TABLE contacts; --)";
  // The cases run in this order and share the unread counts: c-1 mentions u1 and gives 1/1, c-2
  // does not and gives 2/1, and c-3 is u1's own message from another device, so no unread call
  // follows. Errors and feeds reach listeners without being saved, and the unparsable stanza
  // reaches nobody.
  const std::vector<Case> cases = {
      {"direct",
       direct("d1", "u2", "s7"),
       {"message:d1", "direct:d1", "unread:s7=1/1"},
       "message_s7"},
      {"own direct, other device",
       direct("d2", "u1", "s7", "u2"),
       {"message:d2", "direct:d2"},
       "message_s7"},
      {"mention",
       channel("c-1", "u2", "hey @u1 look", "phone"),
       {"message:c-1", "channel:c-1", "unread:c1=1/1"},
       "message_c1"},
      {"no mention",
       channel("c-2", "u2", "hey all", "phone"),
       {"message:c-2", "channel:c-2", "unread:c1=2/1"},
       "message_c1"},
      {"own, other device",
       channel("c-3", "u1", "from my phone", "phone"),
       {"message:c-3", "channel:c-3"},
       "message_c1"},
      {"hostile session id",
       direct("a&apos;b", "u2", hostile_sid),
       {"message:a'b", "direct:a'b", "unread:" + hostile_sid + "=1/1"},
       "message_" + hostile_sid},
      {"error",
       "<message type='error' id='e1' from='c9@channel.brixo.test'><error/></message>",
       {"message:"},
       ""},
      {"feed",
       "<message type='headline' id='f1' from='robot@brixo.test/x' to='u1@brixo.test'>"
       "<body>{}</body><bx_ft>3</bx_ft><bx_tt>2</bx_tt><bx_type>0</bx_type><bx_sid>s7</bx_sid>" +
           tail + "</message>",
       {"message:f1", "feed:f1"},
       ""},
      {"unparsable", "<message type='chat' id='u1' from='nobody'><body>x</body></message>", {}, ""},
  };
  // Conversation tables appear when a first message is stored, so this list is the baseline for
  // finding which ones the cases added.
  const Rows tables_before =
      Select("select name from sqlite_master where type = 'table' order by name");
  size_t expected_calls = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Inject(c.xml);
    // The recorder is not cleared between cases, so the total grows and the tail is compared.
    // After the first two cases it is 3 + 2 = 5, and the last two calls belong to the second.
    expected_calls += c.calls.size();
    const std::vector<std::string> calls = CallsAfter(expected_calls);
    ASSERT_EQ(calls.size(), expected_calls);
    EXPECT_EQ(std::vector<std::string>(calls.end() - c.calls.size(), calls.end()), c.calls);
  }
  EXPECT_EQ(Select("select messageId, timestamp from message_c1 order by messageId"),
            (Rows{{"c-1", "1700000100"}, {"c-2", "1700000100"}, {"c-3", "1700000100"}}));
  EXPECT_EQ(Select("select messageId from message_s7 order by messageId"), (Rows{{"d1"}, {"d2"}}));
  EXPECT_EQ(chat().NumUnreadInChannelFromMemCache("s7"), (uint64_t{1} << 32) + 1)
      << "one unread of one, the own message from the phone not counted";
  // Inside a quoted SQL name a doubled quote stands for one quote, so this reads the table named
  // with the session id as it was sent.
  EXPECT_EQ(Select("select messageId from \"message_x\"\"; DROP TABLE contacts; --\""),
            (Rows{{"a'b"}}));
  Rows tables_after = Select("select name from sqlite_master where type = 'table' order by name");
  Rows expected = tables_before;
  expected.push_back({"message_" + hostile_sid});
  expected.push_back({"message_c1"});
  expected.push_back({"message_s7"});
  // The query returns names in order, so the expected list is sorted to match. Three new tables
  // are allowed; a fourth would mean that a feed or an error had been stored.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(tables_after, expected);
}

// A body is stored as its XML text: line ends as XML ends them (a character
// reference keeps its "\r") and the text of any markup inside, in order.
TEST_F(ChatManagerSendTest, ReceivedBodiesAreStoredAsTheirXmlText) {
  // In l2 the lone "\r" becomes one line end and "\r\r\n" becomes two, giving "a\nb\n\nc". In m3
  // the outer tags vanish but the escaped "&lt;i&gt;" is text, so "<i>" is stored.
  const struct {
    const char* id;
    std::string body;
    std::string stored;
  } cases[] = {
      {"l1", "one\r\ntwo\r\n", "one\ntwo\n"},
      {"l2", "a\rb\r\r\nc", "a\nb\n\nc"},
      {"l3", "kept&#13;\nref", "kept\r\nref"},
      {"m1", "x<i>in</i>y", "xiny"},
      {"m2", "a<b>1 &amp; <u>2</u></b>c&apos;", "a1 & 2c'"},
      {"m3", "<i>&lt;i&gt;\r\n</i>", "<i>\n"},
  };
  // All six bodies are sent before any is checked. With three calls expected for each, the wait
  // below ends at 18, when the rows are in place.
  for (const auto& c : cases) {
    Inject("<message type='groupchat' id='" + std::string(c.id) +
           "' from='c1@channel.brixo.test/u2' to='u1@brixo.test'><body>" + c.body +
           "</body><bx_ft>1</bx_ft><bx_tt>1</bx_tt><bx_type>1</bx_type></message>");
  }
  // Heard on arrival, after the store, and in the unread pair.
  ASSERT_TRUE(
      MainQueue::RunUntil([&] { return recorder_.calls().size() >= 3 * std::size(cases); }, kWait));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(
        Select("select content from message_c1 where messageId = '" + std::string(c.id) + "'"),
        (Rows{{c.stored}}));
  }
}

// An echo held past the send's time-out still means the message arrived:
// the failed row becomes the server's copy, one row, and listeners hear of
// it as such, not as a new message. A resend of a failed row takes its
// place, and a late echo of the first try acknowledges the resend.
TEST_F(ChatManagerSendTest, ALateEchoTurnsItsFailedRowIntoTheServersCopy) {
  // The two rounds use different texts, so looking rows up by content keeps the second apart from
  // the server's copy left by the first.
  for (const bool resent : {false, true}) {
    SCOPED_TRACE(resent ? "resent before the echo" : "echo alone");
    Set({{"echo", "hold"}});
    const auto message = Message::TextMessageForChannel("c1", resent ? "again" : "late");
    const std::string local_id = "local_" + message->clientMessageID;
    Delivery delivery;
    Send(*message, &delivery);
    ASSERT_TRUE(Delivered(delivery));
    EXPECT_FALSE(delivery.ok);
    // Counted after the failure has been told, so whatever is recorded from this index on was
    // caused by the late echo. The failure names the bare client message id, without "local_".
    const size_t before = recorder_.calls().size();
    EXPECT_EQ(CallsAfter(before).back(), "failure:" + message->clientMessageID);
    EXPECT_EQ(Select("select state from message_c1 where messageId = '" + local_id + "'"),
              (Rows{{"1"}}));

    Delivery resend;
    if (resent) {
      // The resend gets no echo of its own, so the held echo of the first try is what can complete
      // it.
      Set({{"echo", "drop_to_sender"}});
      long newest = 0;
      bool more = false;
      ChatManager::Messages failed =
          chat().FetchMessagesFromCache("c1", 0, LONG_MAX, 50, &newest, &more, false);
      // A row read from the cache does not carry its channel, so the conversation is filled in
      // before the message is sent again.
      failed.back()->channelID = "c1";
      Send(*failed.back(), &resend);
      // Waits until the service has seen the client message id in two stanzas, the first try and
      // the resend. Releasing the echo earlier could acknowledge the message before the resend was
      // written.
      ASSERT_TRUE(MainQueue::RunUntil(
          [&] {
            return Count([&](const Json& event) {
                     return json::Text(event, "xml").find(message->clientMessageID) !=
                            std::string::npos;
                   }) == 2;
          },
          kWait));
    }
    ASSERT_TRUE(json::Bool(service().Command({{"op", "release_held"}}), "ok"));
    ASSERT_TRUE(MainQueue::RunUntil(
        [&] {
          return !Select("select * from message_c1 where state = 0 and content = '" +
                         message->text + "'")
                      .empty();
        },
        kWait));
    // Without a resend one more call is due, the late acknowledgement. With one, nothing further
    // may come, so the wait is just the settling time.
    const std::vector<std::string> calls = CallsAfter(before + (resent ? 0 : 1));
    const Rows rows =
        Select("select messageId, state from message_c1 where content = '" + message->text + "'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front()[0].rfind("srv", 0), 0u);
    EXPECT_EQ(rows.front()[1], "0");
    // Nothing of it is left to send or to fail.
    EXPECT_TRUE(Select("select * from LocalMessageQueue").empty());
    if (resent) {
      ASSERT_TRUE(Delivered(resend));
      EXPECT_TRUE(resend.ok);
      EXPECT_EQ(calls.size(), before) << "the resend's own completion tells";
    } else {
      EXPECT_EQ(std::vector<std::string>(calls.begin() + before, calls.end()),
                (std::vector<std::string>{"late:" + rows.front()[0]}));
    }
    // The first send has already been reported as failed; the late echo must not complete it a
    // second time.
    EXPECT_EQ(delivery.calls, 1);
  }
}

TEST_F(ChatManagerSendTest, DeliveryAfterTheSessionChangedOnlyCallsTheCompletion) {
  const auto message = Message::TextMessageForChannel("c1", "bye");
  Delivery delivery;
  Send(*message, &delivery);
  // The echo replaces the sending copy on the receive thread; the completion
  // waits on the main queue.
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  // Sleeps between looks at the database instead of pumping the main queue. Pumping would run the
  // completion here, before the session is changed, and the case under test would not arise.
  while (Select("select * from message_c1 where state = 0").empty() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  ASSERT_EQ(Select("select * from message_c1 where state = 0").size(), 1u);
  // Taken off while chat() still means the old session. After the swap, teardown would ask the new
  // manager, where the recorder was not registered.
  chat().RemoveMessageHandler(&recorder_);
  chat().RemoveNumUnreadHandler(&recorder_);

  // Keeps the old session alive after both director_ and the default move on, so its completion
  // arrives while it still exists.
  const std::shared_ptr<Director> old = director_;
  director_ = InstallDirector(MakeTempDir("chat_next"));
  ASSERT_NE(director_, nullptr);
  ASSERT_TRUE(Delivered(delivery));
  EXPECT_TRUE(delivery.ok);
  ASSERT_NE(delivery.message, nullptr);
  // The old session keeps the server's copy alone.
  EXPECT_EQ(Select("select state from message_c1"), (Rows{{"0"}}));
  EXPECT_TRUE(Select("select * from LocalMessageQueue").empty());
}

TEST_F(ChatManagerSendTest, PostedTextGoesToTheWebApiAndStoresNothing) {
  // The route has to be in place before the post, as it supplies the 200 reply that makes the
  // completion report success.
  ASSERT_TRUE(json::Bool(service().Command({{"op", "route"},
                                            {"method", "POST"},
                                            {"path", "/api/messages"},
                                            {"status", 200},
                                            {"body", {{"code", 200}}}}),
                         "ok"));
  int calls = 0;
  bool ok = false;
  // The text and the id carry an apostrophe and angle brackets, which the JSON body checked below
  // must hold unchanged. The IM type goes out as ref_type 2.
  chat().PostTextMessage("it's <@u2>", ChannelType::kIM, "s'7",
                         [&](bool success, const std::string&) {
                           ++calls;
                           ok = success;
                         });
  ASSERT_TRUE(MainQueue::RunUntil([&] { return calls > 0; }, kWait));
  MainQueue::RunUntilIdle();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(ok);
  const auto request = service().WaitEvent(IsRequest("POST", "/api/messages"));
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(json::Text(*request, "body"),
            R"({"message": "it's <@u2>", "ref_id": "s'7", "ref_type": 2})");
  // Unlike SendMessage, a post creates no conversation table and queues nothing, so both queries
  // come back empty.
  EXPECT_TRUE(Select("select name from sqlite_master where name like 'message_%'").empty());
  EXPECT_TRUE(Select("select * from LocalMessageQueue").empty());
}

}  // namespace
}  // namespace brixo::test
