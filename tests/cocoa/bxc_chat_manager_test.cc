#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cocoa/BXCAction.h"
#include "cocoa/BXCChannel.h"
#include "cocoa/BXCIM.h"
#include "cocoa/BXCUserManager.h"
#include "cocoa/Chat/BXCChatManager.h"
#include "cocoa/Chat/BXCDraft.h"
#include "cocoa/Chat/BXCMemoryCache.h"
#include "cocoa/Chat/BXCMessage.h"
#include "cocoa/Utils/BXCUtils.h"
#include "core/chat/chat_manager.h"
#include "core/director/director.h"
#include "core/user/user_manager.h"
#include "core/utils/clock.h"
#include "core/xmpp/message_handler.h"
#include "support/time_scale.h"
#include "tests/cocoa/bxc_session_fixture.h"

namespace brixo::test {
namespace {

using std::chrono::milliseconds;

const std::string kTail =
    "<bx_ft>1</bx_ft><bx_client>3</bx_client><bx_mk>1</bx_mk><bx_ac/>"
    "<tstamp>1700000100.750</tstamp>";

std::string ChannelStanza(const std::string& id, const std::string& sender,
                          const std::string& body) {
  return "<message type='groupchat' id='" + id + "' from='c1@channel.brixo.test/" + sender +
         "' to='u1@brixo.test' client_message_id='9' client_id='phone'><body>" + body +
         "</body><bx_tt>1</bx_tt><bx_sid/><bx_type>1</bx_type>" + kTail + "</message>";
}

// A direct message in session s7; `extra` holds the content type and more.
std::string DirectStanza(const std::string& id, const std::string& from,
                         const std::string& client_id,
                         const std::string& extra = "<bx_type>1</bx_type>") {
  return "<message type='chat' id='" + id + "' from='" + from +
         "@brixo.test/phone' to='u1@brixo.test' client_message_id='9' client_id='" + client_id +
         "'><body>hi</body><bx_tt>2</bx_tt><bx_sid>s7</bx_sid>" + extra + kTail + "</message>";
}

std::string VoiceStanza(const std::string& id, const std::string& entity_json) {
  return DirectStanza(id, "u2", "phone",
                      "<bx_type>33</bx_type><bx_entity>" + entity_json + "</bx_entity>");
}

// Every delegate call as text, with where it ran.
class Recorder : public BXCChatManagerDelegate {
 public:
  void didReceiveDirectMessage(BXCChatManager& manager,
                               std::shared_ptr<BXCMessage> message) override {
    std::string call = "direct:" + message->messageID();
    if (message->contentType() == BXCMessageContentTypeVoice) {
      const std::string path = manager.voiceMessagePathByMessage(*message);
      call += std::filesystem::is_regular_file(path) ? ":file" : ":no file";
    }
    Add(manager, call);
  }
  void didReceiveChannelMessage(BXCChatManager& manager,
                                std::shared_ptr<BXCMessage> message) override {
    Add(manager, "channel:" + message->messageID());
  }
  void didAcknowledgeLateSend(BXCChatManager& manager, std::shared_ptr<BXCMessage> echo) override {
    Add(manager, "late:" + echo->clientMessageID());
  }
  void didFailHeldSend(BXCChatManager& manager, std::shared_ptr<BXCMessage> failed) override {
    Add(manager, "failed:" + failed->channelID() + ":" + failed->messageID() + ":" +
                     failed->text() + ":" + std::to_string(static_cast<int>(failed->state())));
  }
  void didReceiveActionMessage(BXCChatManager& manager,
                               std::shared_ptr<BXCMessage> message) override {
    Add(manager,
        "action:" + message->messageID() + ":" + std::to_string(message->action()->type()));
  }
  void numUnreadDidChangedInChannel(BXCChatManager& manager, uint64_t total,
                                    const std::string& cid) override {
    Add(manager, "(" + std::to_string(total) + ", " + cid + ")");
  }
  void numUnreadDidChanged(BXCChatManager& manager, uint64_t total) override {
    Add(manager, "(" + std::to_string(total) + ")");
  }

  // Takes the calls heard so far.
  std::vector<std::string> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(calls_, {});
  }

  // Takes the calls heard once there are `count` of them or the wait ran
  // out, and what the main queue held then.
  std::vector<std::string> TakeAtLeast(size_t count) {
    std::vector<std::string> heard;
    const auto take = [&] {
      for (std::string& call : Take()) heard.push_back(std::move(call));
    };
    MainQueue::RunUntil(
        [&] {
          take();
          return heard.size() >= count;
        },
        kSessionWait);
    MainQueue::RunUntilIdle();
    take();
    return heard;
  }

  std::atomic<bool> all_on_main_thread{true};
  std::atomic<const BXCChatManager*> manager{nullptr};

 private:
  void Add(BXCChatManager& front, std::string call) {
    if (!MainQueue::IsMainThread()) all_on_main_thread = false;
    manager = &front;
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }

  std::mutex mutex_;
  std::vector<std::string> calls_;
};

// Registered after the fronts: once it heard a message where the fronts'
// helpers hear it (a stored one after the store, a feed message as a feed,
// an error on arrival), they have handled it. A feed message is heard on
// arrival too, before the fronts' helpers read it as a feed.
class MessageWitness : public MessageHandler {
 public:
  void HandleMessage(const Message& message) override {
    if (message.IsErrorMessage()) ++heard;
  }
  void HandleFeedMessage(const Message&) override { ++heard; }
  void HandleDirectMessage(const Message&) override { ++heard; }
  void HandleChannelMessage(const Message&) override { ++heard; }
  std::atomic<int> heard{0};
};

// On hearing of a message, reads whether the cache holds it.
class CacheReader : public BXCChatManagerDelegate {
 public:
  void didReceiveDirectMessage(BXCChatManager& manager,
                               std::shared_ptr<BXCMessage> message) override {
    Read(manager, *message);
  }
  void didReceiveChannelMessage(BXCChatManager& manager,
                                std::shared_ptr<BXCMessage> message) override {
    Read(manager, *message);
  }

  // Waits until a delegate call came or `wait` went by.
  void WaitHeard(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    const size_t before = found_.size();
    heard_.wait_for(lock, wait, [&] { return found_.size() > before; });
  }
  std::vector<std::string> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(found_, {});
  }

 private:
  void Read(BXCChatManager& manager, const BXCMessage& message) {
    bool cached = false;
    for (const auto& row : manager.fetchMessageFromCacheByChannelID(message.channelID(), 0, 4e9, 20,
                                                                    nullptr, nullptr)) {
      cached = cached || row->messageID() == message.messageID();
    }
    std::lock_guard lock(mutex_);
    found_.push_back(message.messageID() + (cached ? " cached" : " not cached"));
    heard_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable heard_;
  std::vector<std::string> found_;
};

// Holds the receive thread where a message arrives, before it is stored,
// until a delegate heard of it or a second went by: a delegate told on
// arrival reads the cache while the message is not in it yet.
class ArrivalHold : public MessageHandler {
 public:
  explicit ArrivalHold(CacheReader& reader) : reader_(reader) {}
  void HandleMessage(const Message&) override { reader_.WaitHeard(milliseconds(1000)); }
  void HandleDirectMessage(const Message&) override {}
  void HandleChannelMessage(const Message&) override {}

 private:
  CacheReader& reader_;
};

struct PostOutcome {
  int post_successes = 0;
  std::shared_ptr<BXCMessage> parsed;
  std::optional<BXCError> error;
  bool done() const { return parsed || error; }
};

class BXCChatManagerTest : public BXCSessionTest {
 protected:
  void SetUp() override {
    BXCSessionTest::SetUp();
    if (HasFatalFailure()) return;
    director_ = SignIn("u1");
    ASSERT_NE(director_, nullptr);
    chat_ = BXCChatManager::sharedManager();
    ASSERT_NE(chat_, nullptr);
    ASSERT_EQ(chat_, director_->chatManager());
    Listen(chat_, recorder_);
  }

  void TearDown() override {
    if (witness_client_) witness_client_->RemoveMessageHandler(&witness_);
    Clock::SetSource(nullptr);
    chat_.reset();
    director_.reset();
    BXCSessionTest::TearDown();
  }

  static void Listen(const std::shared_ptr<BXCChatManager>& chat,
                     const std::shared_ptr<Recorder>& recorder) {
    chat->addDelegateForDirectMessage(recorder);
    chat->addDelegateForChannelMessage(recorder);
    chat->addActionMessageDelegate(recorder);
  }

  void WatchMessages() {
    witness_client_ = XmppClient::SharedClient();
    witness_client_->AddMessageHandler(&witness_);
  }

  // Delivers `xml` to u1; returns once the fronts' helpers handled it and
  // the main queue ran what they posted.
  void Inject(const std::string& xml) {
    if (!witness_client_) WatchMessages();
    const int before = witness_.heard;
    ASSERT_GE(json::Int32(service().Command({{"op", "send"}, {"to", "u1"}, {"xml", xml}}), "count"),
              1);
    ASSERT_TRUE(MainQueue::RunUntil([&] { return witness_.heard > before; }, kSessionWait));
    MainQueue::RunUntilIdle();
  }

  // Posts `message`; `outcome` fills in on the main queue.
  void Post(const std::shared_ptr<BXCMessage>& message, PostOutcome* outcome) const {
    chat_->postMessage(
        message, [outcome] { ++outcome->post_successes; },
        [outcome](std::shared_ptr<BXCMessage> parsed) { outcome->parsed = std::move(parsed); },
        [outcome](const BXCError& error) { outcome->error = error; });
  }

  std::shared_ptr<BXCDirector> director_;
  std::shared_ptr<BXCChatManager> chat_;
  const std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
  MessageWitness witness_;
  std::shared_ptr<XmppClient> witness_client_;
};

TEST_F(BXCChatManagerTest, PostedMessageEndsNormalWithTheEchoOrFailedWithoutIt) {
  const auto client = XmppClient::SharedClient();
  client->ackIntervalSeconds = ScaledSeconds(1);
  client->timeoutSeconds = ScaledSeconds(1);
  // Both posts of a case share one clock second.
  Clock::SetSource([] { return int64_t{1700000000} * 1000 + 500; });
  const struct {
    const char* echo;
    BXCMessageState state;
    bool echoed;
  } cases[] = {{"immediate", BXCMessageStateNormal, true},
               {"drop_to_sender", BXCMessageStateFailed, false},
               // Held past the time-out, then let through: heard as such.
               {"hold", BXCMessageStateFailed, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.echo);
    SetService({{"echo", c.echo}});
    const std::shared_ptr<BXCMessage> messages[] = {
        BXCMessage::textMessageWithToChannel("c1", "first @u2", true),
        BXCMessage::textMessageWithToIM("s7", "u2", "second", true)};
    PostOutcome outcomes[2];
    for (int i = 0; i < 2; ++i) {
      Post(messages[i], &outcomes[i]);
      EXPECT_EQ(messages[i]->state(), BXCMessageStateSending);
      EXPECT_EQ(messages[i]->messageID(), "local_" + messages[i]->clientMessageID())
          << "the id of the cache's copy";
      EXPECT_EQ(messages[i]->preview(), messages[i]->text());
    }
    ASSERT_TRUE(MainQueue::RunUntil([&] { return outcomes[0].done() && outcomes[1].done(); },
                                    kSessionWait));
    MainQueue::RunUntilIdle();
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(messages[i]->state(), c.state);
      EXPECT_EQ(outcomes[i].post_successes, 0);
      if (c.echoed) {
        ASSERT_NE(outcomes[i].parsed, nullptr);
        EXPECT_NE(outcomes[i].parsed, messages[i]);
        EXPECT_EQ(outcomes[i].parsed->messageID().rfind("srv", 0), 0u);
        EXPECT_EQ(outcomes[i].parsed->text(), messages[i]->text());
        EXPECT_FALSE(outcomes[i].error.has_value());
      } else {
        EXPECT_EQ(outcomes[i].parsed, nullptr);
        EXPECT_EQ(outcomes[i].error,
                  (BXCError{"com.brixo.errordomain", 0, "XMPP message sent failed"}));
      }
    }
    EXPECT_NE(messages[0]->clientMessageID(), messages[1]->clientMessageID());
    if (std::string(c.echo) != "hold") continue;
    ASSERT_TRUE(json::Bool(service().Command({{"op", "release_held"}}), "ok"));
    std::vector<std::string> late = recorder_->TakeAtLeast(2);
    std::sort(late.begin(), late.end());
    EXPECT_EQ(late, (std::vector<std::string>{"late:" + messages[0]->clientMessageID(),
                                              "late:" + messages[1]->clientMessageID()}));
  }
  EXPECT_TRUE(recorder_->Take().empty()) << "own messages reach no delegate as new ones";
}

// The stanza of one posted message as the service saw it, without the ids
// that differ from send to send.
std::string SentStanza(TestService& service) {
  const std::optional<Json> event = service.WaitEvent(IsStanza("message"));
  EXPECT_TRUE(event.has_value());
  static const std::regex kIds(" (id|client_message_id)=\"[^\"]*\"");
  return std::regex_replace(json::Text(event.value_or(Json::object()), "xml"), kIds, "");
}

TEST_F(BXCChatManagerTest, ObjectFormsOfTheTextMessagesAddressLikeTheIdForms) {
  Clock::SetSource([] { return int64_t{1700000000} * 1000; });
  // u2 is in no user cache (earlier tests of this process may have put it
  // there): the session's stored peer is the addressee.
  Director::DefaultDirector()->user_manager()->DeleteUserFromCacheByUid("u2", 0);
  const auto im = BXCIM::createWithIMID("s7", "u1", "u2", false);
  ASSERT_EQ(im->user(), nullptr);
  const auto channel =
      BXCChannel::createWithChannelID("c1", "general", 0, "u1", true, true, false, false);
  const struct {
    const char* name;
    std::shared_ptr<BXCMessage> object_form;
    std::shared_ptr<BXCMessage> id_form;
    const char* to;
  } cases[] = {
      {"session", BXCMessage::textMessageWithToIM(im, "hi", true),
       BXCMessage::createTextMessageWithToIM("s7", "u2", "hi", true), R"(to="u2@brixo.test")"},
      {"channel", BXCMessage::createTextMessageWithToChannel(channel, "hi", true),
       BXCMessage::textMessageWithToChannel("c1", "hi", true), R"(to="c1@channel.brixo.test")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.object_form->toID(), c.id_form->toID());
    EXPECT_EQ(c.object_form->IMID(), c.id_form->IMID());
    std::string stanzas[2];
    int i = 0;
    for (const auto& message : {c.object_form, c.id_form}) {
      PostOutcome outcome;
      Post(message, &outcome);
      ASSERT_TRUE(MainQueue::RunUntil([&] { return outcome.done(); }, kSessionWait));
      EXPECT_NE(outcome.parsed, nullptr);
      stanzas[i++] = SentStanza(service());
    }
    EXPECT_NE(stanzas[0].find(c.to), std::string::npos) << stanzas[0];
    EXPECT_EQ(stanzas[0], stanzas[1]);
  }
}

TEST_F(BXCChatManagerTest, IncomingMessagesAreRoutedToDelegatesAndCountersOnTheMainThread) {
  const struct {
    const char* name;
    std::string xml;
    std::string cid;
    uint64_t shown;
    uint64_t all;
    std::vector<std::string> calls;
  } cases[] = {
      {"mention", ChannelStanza("m1", "u2", "look @u1"), "c1", 1, 1, {"channel:m1"}},
      {"no mention", ChannelStanza("m2", "u2", "look all"), "c1", 0, 1, {"channel:m2"}},
      {"own channel message", ChannelStanza("m3", "u1", "mine @u1"), "c1", 0, 0, {"channel:m3"}},
      {"direct from another user", DirectStanza("d1", "u2", "phone"), "s7", 1, 0, {"direct:d1"}},
      {"own other device", DirectStanza("d2", "u1", "phone"), "s7", 0, 0, {"direct:d2"}},
      {"late own echo", DirectStanza("d3", "u1", "dev-1"), "s7", 0, 0, {}},
      {"feed", FeedStanza("f1", R"({"type": 48})"), "s7", 0, 0, {"action:f1:48"}},
      {"feed that is not JSON", FeedStanza("f2", "not json"), "s7", 0, 0, {"action:f2:0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t shown = chat_->numUnreadInChannelFromCache(c.cid);
    const uint64_t all = chat_->numAllUnreadInChannelFromCache(c.cid);
    Inject(c.xml);
    EXPECT_EQ(recorder_->Take(), c.calls);
    EXPECT_EQ(chat_->numUnreadInChannelFromCache(c.cid), shown + c.shown);
    EXPECT_EQ(chat_->numAllUnreadInChannelFromCache(c.cid), all + c.all);
  }
  EXPECT_TRUE(recorder_->all_on_main_thread);
  EXPECT_EQ(recorder_->manager, chat_.get());
}

// The counters count what a row shows, as the core's pair does: a message of
// a sender kind no row draws is still routed, but is never unread.
TEST_F(BXCChatManagerTest, OnlyMessagesARowShowsRaiseTheCounters) {
  const struct {
    const char* sender_kind;
    uint64_t counted;
  } cases[] = {{"0", 0}, {"1", 1}, {"2", 1}, {"3", 1}, {"4", 0}, {"99", 0}, {"4294967295", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("sender kind ") + c.sender_kind);
    const std::string n = c.sender_kind;
    const std::string tail =
        "<bx_type>1</bx_type><bx_ft>" + n + "</bx_ft><tstamp>1700000100.750</tstamp></message>";
    Inject("<message type='chat' id='dk" + n +
           "' from='u2@brixo.test/phone' to='u1@brixo.test' client_id='phone'>"
           "<body>hi</body><bx_tt>2</bx_tt><bx_sid>sk" +
           n + "</bx_sid>" + tail);
    Inject("<message type='groupchat' id='gk" + n + "' from='ck" + n +
           "@channel.brixo.test/u2' to='u1@brixo.test' client_id='phone'>"
           "<body>look @u1</body><bx_tt>1</bx_tt>" +
           tail);
    EXPECT_EQ(recorder_->Take(), (std::vector<std::string>{"direct:dk" + n, "channel:gk" + n}));
    EXPECT_EQ(chat_->numUnreadInChannelFromCache("sk" + n), c.counted);
    EXPECT_EQ(chat_->numUnreadInChannelFromCache("ck" + n), c.counted);
    EXPECT_EQ(chat_->numAllUnreadInChannelFromCache("ck" + n), c.counted);
  }
}

TEST_F(BXCChatManagerTest, ADelegateFindsTheMessageItHearsOfInTheCache) {
  const auto reader = std::make_shared<CacheReader>();
  chat_->addDelegateForDirectMessage(reader);
  chat_->addDelegateForChannelMessage(reader);
  ArrivalHold hold(*reader);
  // After the front's helper, before the witness.
  XmppClient::SharedClient()->AddMessageHandler(&hold);
  Inject(ChannelStanza("k1", "u2", "kept"));
  Inject(DirectStanza("k2", "u2", "phone"));
  XmppClient::SharedClient()->RemoveMessageHandler(&hold);
  EXPECT_EQ(reader->Take(), (std::vector<std::string>{"k1 cached", "k2 cached"}));
}

// A voice message is heard once its file is there, or once it is known not
// to come: its row shows all the same, as it does when read from the cache.
TEST_F(BXCChatManagerTest, VoiceMessageIsRoutedOnceItsFileIsThereOrCannotBe) {
  Route("GET", "/entities/v1", {{"raw", "#!AMR\n<frames>"}});
  Inject(VoiceStanza("a1", R"({"_id":"v1"})"));
  ASSERT_TRUE(MainQueue::RunUntil([&] { return recorder_->manager != nullptr; }, kSessionWait));
  EXPECT_EQ(recorder_->Take(), std::vector<std::string>{"direct:a1:file"});
  EXPECT_EQ(chat_->numUnreadInChannelFromCache("s7"), 1u);

  Inject(VoiceStanza("a2", R"({"_id":"v404"})"));
  ASSERT_TRUE(MainQueue::RunUntil([&] { return chat_->numUnreadInChannelFromCache("s7") == 2; },
                                  kSessionWait));
  EXPECT_EQ(recorder_->Take(), std::vector<std::string>{"direct:a2:no file"});
  EXPECT_TRUE(service().WaitEvent(IsRequest("GET", "/entities/v404")).has_value());

  // An id that cannot name a file, none at all, or a file that is no
  // recording: delivered without a file, as its row is no voice bubble.
  Inject(VoiceStanza("a3", R"({"_id":"../x"})"));
  Inject(VoiceStanza("a4", "not json"));
  Inject(VoiceStanza("a5", R"({"_id":"f1","name":"plan.pdf","type":6})"));
  ASSERT_TRUE(MainQueue::RunUntil([&] { return chat_->numUnreadInChannelFromCache("s7") == 5; },
                                  kSessionWait));
  MainQueue::RunUntilIdle();
  EXPECT_EQ(recorder_->Take(), (std::vector<std::string>{"direct:a3:no file", "direct:a4:no file",
                                                         "direct:a5:no file"}));
  for (const Json& request : RequestEvents()) {
    const std::string target = json::Text(request, "target");
    if (target.rfind("/entities/", 0) == 0) {
      EXPECT_TRUE(target == "/entities/v1" || target == "/entities/v404") << target;
    }
  }
}

// The cache keeps the last copy of an id: the delegates hear the copies in
// the order they came, also when a voice message among them waits for its
// file, whether it comes or not.
TEST_F(BXCChatManagerTest, TheCopiesOfAnIdAreHeardInTheOrderTheyCame) {
  Route("GET", "/entities/v1", {{"raw", "#!AMR\n<frames>"}});
  const std::string text = "<bx_type>1</bx_type>";
  const struct {
    const char* name;
    std::vector<std::string> copies;
    std::vector<std::string> heard;
  } cases[] = {
      {"a voice message whose file comes, then a text",
       {VoiceStanza("b1", R"({"_id":"v1"})"), DirectStanza("b1", "u2", "phone", text)},
       {"direct:b1:file", "direct:b1"}},
      {"a voice message whose file never comes, then a text",
       {VoiceStanza("b2", R"({"_id":"v404"})"), DirectStanza("b2", "u2", "phone", text)},
       {"direct:b2:no file", "direct:b2"}},
      {"a text, then a voice message",
       {DirectStanza("b3", "u2", "phone", text), VoiceStanza("b3", R"({"_id":"v404"})")},
       {"direct:b3", "direct:b3:no file"}},
      {"a voice message three times",
       {VoiceStanza("b4", R"({"_id":"v404"})"), VoiceStanza("b4", R"({"_id":"v1"})"),
        VoiceStanza("b4", R"({"_id":"v404"})")},
       {"direct:b4:no file", "direct:b4:file", "direct:b4:no file"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string xml;
    for (const std::string& copy : c.copies) xml += copy;
    ASSERT_EQ(json::Int32(service().Command({{"op", "send"}, {"to", "u1"}, {"xml", xml}}), "count"),
              1);
    EXPECT_EQ(recorder_->TakeAtLeast(c.heard.size()), c.heard);
  }
}

// A message held for want of a connection when the app quit goes at the
// next session's connection. When that send fails, the delegates hear of
// its row, failed, as a reload reads it; nothing else waits for it.
TEST_F(BXCChatManagerTest, AHeldSendOfAnEarlierRunThatFailsIsToldWithItsFailedRow) {
  chat_.reset();
  director_.reset();
  BXCDirector::resetDefaultDirector(nullptr);
  XmppClient::ResetSharedClient(nullptr);
  MainQueue::RunUntilIdle();
  // An earlier run that never connected, then quit.
  std::shared_ptr<BXCDirector> earlier = Create("u1");
  BXCDirector::resetDefaultDirector(earlier);
  earlier->resetManagers();
  const std::shared_ptr<BXCMessage> held[] = {
      BXCMessage::textMessageWithToChannel("c1", "held in c1", true),
      BXCMessage::textMessageWithToIM("s7", "u2", "held in s7", true)};
  for (const auto& message : held) earlier->chatManager()->postMessage(message, {}, {}, {});
  MainQueue::RunUntilIdle();
  earlier.reset();
  BXCDirector::resetDefaultDirector(nullptr);
  XmppClient::ResetSharedClient(nullptr);
  MainQueue::RunUntilIdle();

  SetService({{"echo", "drop_to_sender"}});
  director_ = SignIn("u1");
  ASSERT_NE(director_, nullptr);
  chat_ = BXCChatManager::sharedManager();
  Listen(chat_, recorder_);
  std::vector<std::string> heard = recorder_->TakeAtLeast(2);
  std::sort(heard.begin(), heard.end());
  const std::string failed = std::to_string(static_cast<int>(BXCMessageStateFailed));
  EXPECT_EQ(heard, (std::vector<std::string>{
                       "failed:c1:" + held[0]->messageID() + ":held in c1:" + failed,
                       "failed:s7:" + held[1]->messageID() + ":held in s7:" + failed}));
  for (const auto& message : held) {
    SCOPED_TRACE(message->text());
    const auto rows =
        chat_->fetchMessageFromCacheByChannelID(message->channelID(), 0, 4e9, 20, nullptr, nullptr);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front()->state(), BXCMessageStateFailed);
    int sent = 0;
    for (const Json& event : service().Events()) {
      const std::string id = "client_message_id=\"" + message->clientMessageID() + "\"";
      sent += IsStanza("message")(event) && json::Text(event, "xml").find(id) != std::string::npos;
    }
    EXPECT_EQ(sent, 1) << "written once";
  }
}

// Only a plain file id names a file of the box: another one makes no request,
// writes no file and calls neither callback.
TEST_F(BXCChatManagerTest, DownloadingAVoiceMessageTakesOnlyAPlainFileId) {
  Route("GET", "/entities/*", {{"raw", "#!AMR\n<frames>"}});
  const auto voice = [](const std::string& file_id) {
    const auto message = BXCMessage::create();
    message->setFromType(BXCMessageFromTypeUser);
    message->setContentType(ContentType::kVoice);
    message->setEntityJSON(Json{{"_id", file_id}}.dump());
    return message;
  };
  int refused_calls = 0;
  for (const char* file_id : {"../x", "..", "a/b", "x y", ""}) {
    chat_->downloadVoiceMessage(
        *voice(file_id), [&](const std::string&) { ++refused_calls; },
        [&](const BXCError&) { ++refused_calls; });
  }
  // A plain id after them: once its file is there, the others had their turn.
  std::string path;
  chat_->downloadVoiceMessage(
      *voice("v1"), [&](const std::string& written) { path = written; },
      [](const BXCError& error) { ADD_FAILURE() << error.localizedDescription; });
  ASSERT_TRUE(MainQueue::RunUntil([&] { return !path.empty(); }, kSessionWait));
  MainQueue::RunUntil([] { return false; }, Scaled(milliseconds(300)));

  EXPECT_EQ(refused_calls, 0);
  EXPECT_EQ(FolderEntries(std::filesystem::path(path).parent_path()),
            std::vector<std::string>{"v1.amr"});
  for (const Json& request : RequestEvents()) {
    const std::string target = json::Text(request, "target");
    if (target.rfind("/entities/", 0) == 0) {
      EXPECT_EQ(target, "/entities/v1");
    }
  }
}

// Run under ThreadSanitizer: the receive thread checks mentions and starts
// voice downloads while the main thread replaces the user and token and signs
// in again.
TEST_F(BXCChatManagerTest, ReceiveThreadReadsTheSessionWhileTheMainThreadReplacesIt) {
  constexpr int kRounds = 300;
  constexpr int kFreshFileEvery = 50;
  Route("GET", "/entities/v1", {{"raw", "#!AMR\n<frames>"}});
  for (int round = 0; round < kRounds; round += kFreshFileEvery) {
    Route("GET", "/entities/v" + std::to_string(1000 + round), {{"raw", "#!AMR\n<frames>"}});
  }
  Inject(VoiceStanza("a", R"({"_id":"v1"})"));
  ASSERT_TRUE(MainQueue::RunUntil([&] { return recorder_->manager != nullptr; }, kSessionWait));
  recorder_->Take();
  const uint64_t mentions = chat_->numUnreadInChannelFromCache("c1");
  const int heard = witness_.heard;
  const auto me = User("u1");
  const auto token = BXCToken::createWithUID("u1", "access-u1", "xmpp-u1", "secret-u1");
  int sign_ins = 0;
  std::vector<std::string> calls;
  for (int round = 0; round < kRounds; ++round) {
    const std::string n = std::to_string(round);
    const std::string file = round % kFreshFileEvery == 0 ? std::to_string(1000 + round) : "1";
    const std::string xml = ChannelStanza("m" + n, "u2", "hi @u1") +
                            VoiceStanza("a" + n, R"({"_id":"v)" + file + R"("})");
    ASSERT_EQ(json::Int32(service().Command({{"op", "send"}, {"to", "u1"}, {"xml", xml}}), "count"),
              1);
    director_->setMe(*me);
    director_->setToken(*token);
    if (round == kRounds / 2) {
      director_->connect([&] { ++sign_ins; }, [&](const BXCError&) { ++sign_ins; });
    }
    MainQueue::RunUntilIdle();
  }
  ASSERT_TRUE(MainQueue::RunUntil(
      [&] {
        for (std::string& call : recorder_->Take()) calls.push_back(std::move(call));
        return witness_.heard == heard + 2 * kRounds && calls.size() == 2 * kRounds &&
               sign_ins == 1;
      },
      // Hundreds of messages and downloads: slow under the sanitizers.
      Scaled(milliseconds(60000))));
  EXPECT_EQ(chat_->numUnreadInChannelFromCache("c1"), mentions + kRounds);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "channel:m0"), 1);
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const std::string& call) { return call.ends_with(":file"); }),
            kRounds);
  EXPECT_TRUE(recorder_->all_on_main_thread);
}

TEST_F(BXCChatManagerTest, CounterChangesNotifyAtOnceWithTheShownTotal) {
  chat_->addNumUnreadDelegate(recorder_);
  chat_->addNumUnreadDelegate(std::make_shared<BXCChatManagerDelegate>());
  chat_->addNumUnread(1, "c");
  EXPECT_EQ(recorder_->Take(), (std::vector<std::string>{"(1, c)", "(1)"}));
  EXPECT_EQ(BXCIM::createWithIMID("c", "u1", "u2", false)->numUnread(), 1u);

  chat_->clearNumUnread();
  chat_->setNumUnread(2, "a");
  chat_->setNumUnread(3, "b");
  recorder_->Take();
  chat_->setNumAllUnread(9, "a");
  EXPECT_EQ(recorder_->Take(), (std::vector<std::string>{"(5, a)", "(5)"}));
  EXPECT_EQ(chat_->numAllUnreadInChannelFromCache("a"), 9u);
  EXPECT_EQ(chat_->cidForUnreadMessage(), "a") << "two unread: the smaller id";

  chat_->markReadCursorForChannelInCache("a", 1700000000.9);
  chat_->markReadCursorForChannelInCache("b", 1700000000.9);
  EXPECT_EQ(recorder_->Take(), (std::vector<std::string>{"(3, a)", "(3)", "(3, a)", "(3)", "(0, b)",
                                                         "(0)", "(0, b)", "(0)"}));
  EXPECT_EQ(chat_->cidForUnreadMessage(), std::nullopt);
  EXPECT_EQ(chat_->numAllUnreadInChannelFromCache("a"), 0u);

  Route("GET", "/api/messages/unread",
        {{"body",
          {{"code", 200},
           {"data",
            {{{"ref_id", "a"}, {"show", 0}, {"unread", 7}},
             {{"ref_id", "c"}, {"show", 4}, {"unread", 0}}}}}}});
  chat_->setNumUnread(4, "a");
  const BXCOutcome server =
      Run([&](auto success, auto failure) { chat_->getNumUnread(success, failure); });
  EXPECT_EQ(server.successes, 1) << server.error.localizedDescription;
  EXPECT_EQ(chat_->numUnreadInChannelFromCache("a"), 4u) << "show 0 keeps the count";
  EXPECT_EQ(chat_->numAllUnreadInChannelFromCache("a"), 7u);
  EXPECT_EQ(chat_->numUnreadInChannelFromCache("c"), 4u);
  EXPECT_EQ(chat_->numAllUnreadInChannelFromCache("c"), 0u) << "unread 0 keeps the count";
  EXPECT_EQ(chat_->numUnread(), 8u);

  recorder_->Take();
  chat_->clearNumUnread();
  EXPECT_TRUE(recorder_->Take().empty());
  EXPECT_EQ(chat_->numUnread(), 0u);
  EXPECT_EQ(chat_->numAllUnreadInChannelFromCache("a"), 0u);
}

// The GUI thread marks what arrived while a conversation is open as read;
// through a burst the receive thread holds the database, disk syncs and all.
TEST_F(BXCChatManagerTest, MarkingReadInTheBackgroundNeverWaitsForTheDatabase) {
  ChatManager& core = *Director::DefaultDirector()->chat_manager();
  for (const char* id : {"r1", "r2"}) {
    const auto message = BXCMessage::textMessageWithToChannel("c1", "unread", true);
    message->setMessageID(id);
    const std::unique_ptr<Message> unread = message->coreMessage().Clone();
    // Another member's: the user's own are never unread.
    unread->uid = "u2";
    unread->read = false;
    ASSERT_TRUE(core.SaveMessageToCache(*unread, 0));
  }
  ASSERT_EQ(core.NumUnreadInChannelFromCache("c1"), 2u);
  chat_->setNumAllUnread(2, "c1");

  std::mutex mutex;
  std::condition_variable changed;
  bool locked = false;
  bool returned = false;
  bool returnedWhileHeld = false;
  std::thread holder([&] {
    const std::lock_guard database(Director::DefaultDirector()->main_db_mutex());
    std::unique_lock lock(mutex);
    locked = true;
    changed.notify_all();
    returnedWhileHeld = changed.wait_for(lock, kSessionWait, [&] { return returned; });
  });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return locked; });
  }
  bool done = false;
  chat_->markReadCursorForChannelInCacheInBackground("c1", 4e9, [&done] { done = true; });
  {
    const std::lock_guard lock(mutex);
    returned = true;
  }
  changed.notify_all();
  EXPECT_EQ(chat_->numAllUnreadInChannelFromCache("c1"), 0u) << "the counters at once";
  holder.join();
  EXPECT_TRUE(returnedWhileHeld);
  ASSERT_TRUE(MainQueue::RunUntil([&done] { return done; }, kSessionWait));
  EXPECT_EQ(core.NumUnreadInChannelFromCache("c1"), 0u);
}

TEST_F(BXCChatManagerTest, CacheFetchGivesTheNewestOldestFirstAndDraftsKeepOnePerConversation) {
  for (int i = 0; i < 25; ++i) {
    const auto message = BXCMessage::textMessageWithToChannel("c25", "m" + std::to_string(i), true);
    message->setMessageID("m" + std::to_string(i));
    message->setCreatedAt(1000 + i);
    chat_->saveMessageToCache(*message);
  }
  double latest = -1;
  bool more = false;
  const BXCChatManager::Messages page =
      chat_->fetchMessageFromCacheByChannelID("c25", 0, 4e9, 20, &latest, &more);
  ASSERT_EQ(page.size(), 20u);
  EXPECT_EQ(page.front()->messageID(), "m5");
  EXPECT_EQ(page.back()->messageID(), "m24");
  EXPECT_TRUE(more);
  EXPECT_EQ(latest, 1024.0);
  EXPECT_EQ(chat_->fetchMessageFromCacheByChannelID("c25", 0, 4e9, 20, nullptr, nullptr).size(),
            20u);
  EXPECT_EQ(chat_->fetchLastMessageByChannelID("c25")->messageID(), "m24");

  latest = -1;
  more = true;
  EXPECT_TRUE(
      chat_->fetchMessageFromCacheByChannelID("c25", 2000, 3000, 20, &latest, &more).empty());
  EXPECT_EQ(latest, 0.0);
  EXPECT_FALSE(more);

  // Bounds of no end hold every stored time.
  for (const auto& [id, at] : {std::pair<std::string, double>{"high", 1e300},
                               {"low", -std::numeric_limits<double>::infinity()},
                               {"before1970", -1}}) {
    const auto message = BXCMessage::textMessageWithToChannel("c26", id, true);
    message->setMessageID(id);
    message->setCreatedAt(at);
    chat_->saveMessageToCache(*message);
  }
  std::vector<std::string> ids;
  for (const auto& message : chat_->fetchMessageFromCacheByChannelID(
           "c26", -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
           20, nullptr, nullptr)) {
    ids.push_back(message->messageID());
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"low", "before1970", "high"}));

  EXPECT_EQ(chat_->fetchDraftFromCacheByChannelID("c25"), nullptr);
  chat_->saveDraftToCache(*BXCDraft::createWithChannelID("c25", "first", 100.9));
  chat_->saveDraftToCache(*BXCDraft::createWithChannelID("c25", "second", 200.9));
  const std::shared_ptr<BXCDraft> draft = chat_->fetchDraftFromCacheByChannelID("c25");
  ASSERT_NE(draft, nullptr);
  EXPECT_EQ(draft->channelID(), "c25");
  EXPECT_EQ(draft->text(), "second");
  EXPECT_EQ(draft->createdAt(), 200.0);
  EXPECT_EQ(BXCDraft::createWithChannelID("c2", "", 100.9)->createdAt(), 100.0);
  chat_->deleteDraftFromCacheByChannelID("c25");
  EXPECT_EQ(chat_->fetchDraftFromCacheByChannelID("c25"), nullptr);

  BXCMemoryCache cache;
  EXPECT_EQ(cache.messageIdentifier(), "1");
  EXPECT_EQ(cache.messageIdentifier(), "2");
  EXPECT_EQ(&BXCMemoryCache::sharedCache(), &BXCMemoryCache::sharedCache());
}

// Each id would change what a statement does if it went into the SQL as it
// stands: it closes a quoted text or name and adds a condition, a comment or a
// second statement. Only the id's own rows are written, marked, read and
// removed; c1's rows and the contacts stay as they were.
TEST_F(BXCChatManagerTest, HostileConversationIdsTouchOnlyTheirOwnRows) {
  const auto users = BXCUserManager::defaultManager();
  users->saveUserListToCache({User("u1"), User("u2")});
  const auto save = [this](const std::string& cid, const std::string& id) {
    const auto message = BXCMessage::textMessageWithToChannel(cid, "hi", true);
    message->setMessageID(id);
    message->setCreatedAt(1000);
    message->setRead(false);
    chat_->saveMessageToCache(*message);
  };
  const auto unread = [this](const std::string& cid) {
    std::vector<std::string> ids;
    for (const auto& message :
         chat_->fetchMessageFromCacheByChannelID(cid, 0, 4e9, 20, nullptr, nullptr)) {
      if (!message->isRead()) ids.push_back(message->messageID());
    }
    return ids;
  };
  save("c1", "m1");
  chat_->saveDraftToCache(*BXCDraft::createWithChannelID("c1", "kept", 100));

  for (const std::string hostile :
       {"c1' OR '1'='1", "c1' OR channelId<>'", "'); DELETE FROM drafts; --", "c1--", "c1\"--",
        "c1\" WHERE 1 OR \"", "c1\"; DROP TABLE contacts; --"}) {
    SCOPED_TRACE(hostile);
    EXPECT_EQ(chat_->fetchDraftFromCacheByChannelID(hostile), nullptr);
    EXPECT_EQ(chat_->fetchLastMessageByChannelID(hostile), nullptr);

    save(hostile, "h1");
    const std::shared_ptr<BXCMessage> last = chat_->fetchLastMessageByChannelID(hostile);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->messageID(), "h1");
    EXPECT_EQ(unread(hostile), std::vector<std::string>{"h1"});
    chat_->markReadCursorForChannelInCache(hostile, 4e9);
    EXPECT_TRUE(unread(hostile).empty());
    chat_->deleteMessagesFromCacheByChannelID(hostile, 0, 4e9);
    EXPECT_EQ(chat_->fetchLastMessageByChannelID(hostile), nullptr);

    chat_->saveDraftToCache(*BXCDraft::createWithChannelID(hostile, "x", 1));
    const std::shared_ptr<BXCDraft> draft = chat_->fetchDraftFromCacheByChannelID(hostile);
    ASSERT_NE(draft, nullptr);
    EXPECT_EQ(draft->text(), "x");
    chat_->deleteDraftFromCacheByChannelID(hostile);
    EXPECT_EQ(chat_->fetchDraftFromCacheByChannelID(hostile), nullptr);

    EXPECT_EQ(unread("c1"), std::vector<std::string>{"m1"});
    ASSERT_NE(chat_->fetchDraftFromCacheByChannelID("c1"), nullptr);
    EXPECT_EQ(chat_->fetchDraftFromCacheByChannelID("c1")->text(), "kept");
    EXPECT_EQ(users->fetchUsersFromCache().size(), 2u) << "contacts is still there";
  }
}

TEST_F(BXCChatManagerTest, AfterASecondSignInTheOldFrontHearsNothing) {
  const std::shared_ptr<BXCChatManager> old_chat = chat_;
  director_ = SignIn("u1");
  ASSERT_NE(director_, nullptr);
  chat_ = BXCChatManager::sharedManager();
  ASSERT_NE(chat_, old_chat);
  const auto recorder = std::make_shared<Recorder>();
  Listen(chat_, recorder);

  Inject(DirectStanza("d1", "u2", "phone"));
  Inject(FeedStanza("f1", "{}"));
  EXPECT_EQ(recorder->Take(), (std::vector<std::string>{"direct:d1", "action:f1:0"}));
  EXPECT_TRUE(recorder_->Take().empty());
  EXPECT_EQ(old_chat->numUnreadInChannelFromCache("s7"), 0u);
  EXPECT_EQ(old_chat->fetchLastMessageByChannelID("s7"), nullptr);
  const BXCOutcome stale = Run([&](auto success, auto failure) {
    old_chat->syncRecentMessagesWithServer(success, failure);
  });
  EXPECT_EQ(stale.error, (BXCError{BXC_OS_STATUS_ERROR_DOMAIN, 200, "NOT_FOUND"}));
}

TEST_F(BXCChatManagerTest, ReleasedFrontIsNoLongerCalled) {
  chat_.reset();
  director_->resetManagers();
  chat_ = BXCChatManager::sharedManager();
  const auto recorder = std::make_shared<Recorder>();
  Listen(chat_, recorder);
  Inject(DirectStanza("d1", "u2", "phone"));
  EXPECT_EQ(recorder->Take(), std::vector<std::string>{"direct:d1"});
  EXPECT_TRUE(recorder_->Take().empty());
}

}  // namespace
}  // namespace brixo::test
