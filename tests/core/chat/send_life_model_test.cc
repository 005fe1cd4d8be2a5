#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/chat/chat_manager.h"
#include "core/chat/message.h"
#include "core/director/director.h"
#include "core/user/team.h"
#include "core/user/token.h"
#include "core/user/user.h"
#include "core/utils/main_queue.h"
#include "core/xmpp/message_handler.h"
#include "core/xmpp/xmpp_client.h"
#include "support/model_runner.h"
#include "support/sanitizers.h"
#include "support/service_fixture.h"
#include "support/test_director.h"
#include "support/test_environment.h"
#include "support/time_scale.h"
#include "tests/core/chat/database_rows.h"

namespace brixo::test {
namespace {

using std::chrono::milliseconds;

const milliseconds kModelWait = Scaled(milliseconds(15000));
// Every wait of the client runs at this fraction of its settings: the
// one-second time-out of a send lasts a twentieth of one (longer where the
// test scales its waits: sanitized code runs slower).
const double kClientTimeScale = 0.05 * TimeScale();
const unsigned int kSendTimeoutSeconds = 1;
// A wait shorter and one longer than the scaled time-out of a send.
const milliseconds kShortWait = Scaled(milliseconds(10));
const milliseconds kLongWait = Scaled(milliseconds(120));
// Sequences of each part of the seeds, and the parts, which ctest and the
// sanitized runs take in parallel. Sanitized code runs several times slower,
// and the plain run covers the breadth of the seeds.
constexpr int kSequencesPerPart = kSanitized ? 15 : 50;
constexpr int kParts = 4;

// id -> state, of one conversation.
using PaneRows = std::map<std::string, std::string>;

struct Typed {
  std::string text;
  std::string client_message_id;
  std::string conversation;  // "c1" or "s7"
  // Typed while the service was down: it must reach the service.
  bool offline = false;
};

// What a pane makes of the listeners and the send completions, as the
// app's does: a row per id, a send's row taken over by its echo.
class Pane : public MessageHandler {
 public:
  void Load(const std::string& conversation, const PaneRows& rows) {
    std::lock_guard lock(mutex_);
    rows_[conversation] = rows;
  }
  void Sending(const Typed& typed) { Set(typed.conversation, LocalId(typed), "2"); }
  void Delivered(const Typed& typed, const Message* echo) {
    std::lock_guard lock(mutex_);
    if (!echo) {
      // Only a row still sending fails: its late echo may have come first.
      auto row = rows_[typed.conversation].find(LocalId(typed));
      if (row != rows_[typed.conversation].end()) row->second = "1";
      return;
    }
    Replace(typed.conversation, LocalId(typed), *echo);
  }
  void HandleDirectMessage(const Message& message) override { Arrived(message); }
  void HandleChannelMessage(const Message& message) override { Arrived(message); }
  // A send an earlier run made, which has no completion here. Its late echo
  // may have taken the row meanwhile.
  void HandleHeldSendFailure(const Message& failed) override {
    std::lock_guard lock(mutex_);
    auto& rows = rows_[failed.ChannelID()];
    const auto row = rows.find(failed.messageID);
    if (row != rows.end() && row->second == "2")
      row->second = std::to_string(WireNumber(failed.state));
  }
  void HandleLateAcknowledgement(const Message& echo) override {
    std::lock_guard lock(mutex_);
    Replace(echo.ChannelID(), Message::LocalMessageId(echo.clientMessageID), echo);
  }
  PaneRows Rows(const std::string& conversation) {
    std::lock_guard lock(mutex_);
    return rows_[conversation];
  }
  bool Echoed(const std::string& client_message_id) {
    std::lock_guard lock(mutex_);
    return echoed_.count(client_message_id) > 0;
  }

 private:
  static std::string LocalId(const Typed& typed) {
    return Message::LocalMessageId(typed.client_message_id);
  }
  void Set(const std::string& conversation, const std::string& id, const std::string& state) {
    std::lock_guard lock(mutex_);
    rows_[conversation][id] = state;
  }
  void Arrived(const Message& message) {
    std::lock_guard lock(mutex_);
    if (!message.clientMessageID.empty()) echoed_.insert(message.clientMessageID);
    rows_[message.ChannelID()][message.messageID] = "0";
  }
  void Replace(const std::string& conversation, const std::string& local_id, const Message& echo) {
    echoed_.insert(echo.clientMessageID);
    rows_[conversation].erase(local_id);
    rows_[conversation][echo.messageID] = "0";
  }

  std::mutex mutex_;
  std::map<std::string, PaneRows> rows_;
  std::set<std::string> echoed_;
};

class SendLifeModelTest : public ServiceFixture {
 protected:
  void TearDown() override {
    Close();
    ServiceFixture::TearDown();
  }

  // A process of the app for u1 over `root_`, the pane loaded from its cache.
  void Open() {
    const User me("u1", "ann", "Ann", "", "", User::kStateActive, false);
    director_ = std::make_shared<Director>();
    ASSERT_TRUE(director_->Init(me, Team("t1", "acme", "Acme"), 0,
                                brixo::Token("u1", "access-u1", "xmpp-u1", "secret-u1"), root_, "",
                                kTestDeviceId, "1", "APPSTORE"));
    Director::ResetDefaultDirector(director_);
    client_ = XmppClient::SharedClient();
    client_->timeScale = kClientTimeScale;
    client_->ackIntervalSeconds = 1;
    client_->keepAliveSeconds = 60;
    client_->reconnectBackoffFirstMilliseconds = 100;
    client_->reconnectBackoffLongestMilliseconds = 400;
    pane_ = std::make_shared<Pane>();
    for (const char* conversation : {"c1", "s7"}) pane_->Load(conversation, Cache(conversation));
    director_->chat_manager()->AddMessageHandler(pane_.get());
    // The app's loop runs what the session's start posted (the earlier
    // run's held sends handed over) before anyone can type.
    MainQueue::RunUntilIdle();
    Connect();
  }

  // Ends the process as a quit does: nothing waits for its sends any more.
  void Close() {
    if (!director_) return;
    director_->chat_manager()->RemoveMessageHandler(pane_.get());
    Director::ResetDefaultDirector(nullptr);
    client_.reset();
    XmppClient::ResetSharedClient(nullptr);
    director_.reset();
    MainQueue::RunUntilIdle();
    pane_.reset();
  }

  // A sign-in that lasts as long as the model's ceiling on the client's
  // scaled clock, then the send's short time-out.
  void Connect() {
    signed_in_ = std::make_shared<bool>(false);
    const auto sign_in_seconds = static_cast<unsigned int>(
        std::chrono::duration<double>(kModelWait).count() / kClientTimeScale);
    director_->Connect(sign_in_seconds,
                       [signed_in = signed_in_](bool ok) { *signed_in = *signed_in || ok; });
    client_->timeoutSeconds = kSendTimeoutSeconds;
    if (service_up_) {
      ASSERT_TRUE(MainQueue::RunUntil([&] { return client_->state() == XmppClient::kConnected; },
                                      kModelWait));
    }
  }

  PaneRows Cache(const std::string& conversation) const {
    PaneRows rows;
    for (const auto& row : QueryRows(root_ + "/t1/u1/Brixo.db",
                                     "select messageId, state from message_" + conversation)) {
      rows[row[0]] = row[1];
    }
    return rows;
  }

  // Client message id -> the times the service got it from u1 in this
  // sequence; arrivals_ in the order they came.
  const std::map<std::string, int>& Received() {
    static const std::regex id("client_message_id=[\"']([0-9]+)[\"']");
    for (const Json& event : service().EventsSince(events_read_)) {
      ++events_read_;
      if (!IsStanza("message")(event)) continue;
      if (json::Text(event, "jid").rfind("u1@", 0) != 0) continue;
      std::smatch match;
      const std::string xml = json::Text(event, "xml");
      if (!std::regex_search(xml, match, id)) continue;
      ++received_[match[1]];
      arrivals_.push_back(match[1]);
    }
    return received_;
  }

  void Type(ModelRunner::Sequence& run) {
    const Typed typed = TypeTo(run.draw().Below(2) == 0 ? "c1" : "s7");
    run.Note("type " + typed.text + " to " + typed.conversation + " (" + typed.client_message_id +
             ")");
  }

  Typed TypeTo(const std::string& conversation) {
    Typed typed;
    typed.conversation = conversation;
    typed.text = "m" + std::to_string(typed_.size());
    typed.offline = !service_up_;
    const std::unique_ptr<Message> message =
        typed.conversation == "c1" ? Message::TextMessageForChannel("c1", typed.text)
                                   : Message::TextMessageForIM("s7", "u2", typed.text);
    typed.client_message_id = message->clientMessageID;
    pane_->Sending(typed);
    typed_.push_back(typed);
    director_->chat_manager()->SendMessage(
        *message, [pane = std::weak_ptr<Pane>(pane_), typed](bool, std::unique_ptr<Message> echo) {
          if (const auto shown = pane.lock()) shown->Delivered(typed, echo.get());
        });
    return typed;
  }

  // What was typed offline and is written now reaches the service, unless
  // the connection ends first: then it may have arrived, and fails.
  void AwaitOfflineTypedSent() {
    MainQueue::RunUntil(
        [&] {
          const auto& received = Received();
          return std::all_of(typed_.begin(), typed_.end(), [&](const Typed& typed) {
            return !typed.offline || received.count(typed.client_message_id) > 0;
          });
        },
        kModelWait);
  }

  // An outage: mostly the service alive and refusing every connection,
  // its open ones dropped or reset, so it keeps its echo mode and what it
  // holds; now and then killed, which costs the start of a process. A
  // message typed offline must have reached the service before the outage,
  // or no one could say it should have.
  void Kill(ModelRunner::Sequence& run) {
    const int pick = run.draw().Below(8);
    refused_ = pick != 0;
    const std::string drop = pick % 2 == 0 ? "reset" : "abort";
    run.Note(refused_ ? drop + " and refuse every connection" : "kill the service");
    AwaitOfflineTypedSent();
    if (refused_) {
      ASSERT_TRUE(json::Bool(
          service().Command({{"op", "set"}, {"accept", "refuse"}, {"port", "xmpp"}}), "ok"));
      ASSERT_TRUE(
          json::Bool(service().Command({{"op", "kick"}, {"uid", "u1"}, {"mode", drop}}), "ok"));
    } else {
      service().Kill();
    }
    service_up_ = false;
    ASSERT_TRUE(MainQueue::RunUntil([&] { return client_->state() != XmppClient::kConnected; },
                                    kModelWait));
  }

  // A client that signed in once comes back by itself; one whose sign-in
  // never got through is signed in again, as the app's next start would.
  void StartAgain(ModelRunner::Sequence& run) {
    run.Note(refused_ ? "accept connections again" : "start the service again");
    if (refused_) {
      ASSERT_TRUE(json::Bool(
          service().Command({{"op", "set"}, {"accept", "normal"}, {"port", "xmpp"}}), "ok"));
    } else {
      ASSERT_TRUE(service().StartAgain());
    }
    service_up_ = true;
    if (!*signed_in_) return Connect();
    ASSERT_TRUE(
        MainQueue::RunUntil([&] { return client_->state() == XmppClient::kConnected; }, kModelWait))
        << "a signed-in client did not come back by itself";
  }

  void SetEcho(ModelRunner::Sequence& run, const std::string& mode) {
    run.Note("echo " + mode);
    ASSERT_TRUE(json::Bool(service().Command({{"op", "set"}, {"echo", mode}}), "ok"));
  }

  void Step(ModelRunner::Sequence& run) {
    const int pick = run.draw().Below(100);
    if (pick < 35) return Type(run);
    if (pick < 47) return service_up_ ? Kill(run) : StartAgain(run);
    if (pick < 62) {
      if (!service_up_) return StartAgain(run);
      return SetEcho(run, run.draw().Pick({"immediate", "hold", "drop_to_sender", "twice"}));
    }
    if (pick < 70) {
      if (!service_up_) return Type(run);
      run.Note("release the held echoes");
      ASSERT_TRUE(json::Bool(service().Command({{"op", "release_held"}}), "ok"));
      return;
    }
    if (pick < 90) {
      // Shorter or longer than the send's time-out.
      const milliseconds wait = run.draw().Below(2) == 0 ? kShortWait : kLongWait;
      run.Note("wait " + std::to_string(wait.count()) + " ms");
      MainQueue::RunUntil([] { return false; }, wait);
      return;
    }
    run.Note("quit and start the app again");
    // Held sends go at a connection: the quit comes after that, as an outage does.
    if (service_up_) AwaitOfflineTypedSent();
    Close();
    Open();
  }

  static std::string Text(const PaneRows& rows) {
    std::string text;
    for (const auto& [id, state] : rows) text += id + "=" + state + " ";
    return text;
  }

  void CheckEachStep() {
    for (const auto& [id, times] : Received()) {
      EXPECT_EQ(times, 1) << "message " << id << " reached the service " << times << " times";
    }
    for (const char* conversation : {"c1", "s7"}) {
      const Rows doubled = QueryRows(root_ + "/t1/u1/Brixo.db",
                                     std::string("select content, count(*) from message_") +
                                         conversation + " group by content having count(*) > 1");
      EXPECT_TRUE(doubled.empty()) << conversation << ": " << doubled.front().front() << " twice";
    }
  }

  // The service back, every echo let through: what the user ends up with.
  void Settle(ModelRunner::Sequence& run) {
    if (!service_up_) StartAgain(run);
    SetEcho(run, "immediate");
    ASSERT_TRUE(json::Bool(service().Command({{"op", "release_held"}}), "ok"));
    const auto settled = [&] {
      for (const char* conversation : {"c1", "s7"}) {
        for (const auto& [id, state] : Cache(conversation)) {
          if (state == "2") return false;
        }
        if (pane_->Rows(conversation) != Cache(conversation)) return false;
      }
      return true;
    };
    if (MainQueue::RunUntil(settled, kModelWait)) return;
    for (const char* conversation : {"c1", "s7"}) {
      ADD_FAILURE() << conversation << " not settled: cache " << Text(Cache(conversation))
                    << ", pane " << Text(pane_->Rows(conversation));
    }
  }

  void CheckSettled() {
    const auto& received = Received();
    std::map<std::string, std::vector<std::string>> offline_typed;
    for (const Typed& typed : typed_) {
      SCOPED_TRACE(typed.text);
      const bool reached = received.count(typed.client_message_id) > 0;
      if (typed.offline) {
        EXPECT_TRUE(reached) << "typed while the service was down, never sent";
        offline_typed[typed.conversation].push_back(typed.client_message_id);
      }
      const Rows rows =
          QueryRows(root_ + "/t1/u1/Brixo.db", "select state from message_" + typed.conversation +
                                                   " where content = '" + typed.text + "'");
      ASSERT_EQ(rows.size(), 1u) << "one row per message";
      const std::string state = rows.front().front();
      if (state == "0") {
        EXPECT_TRUE(reached) << "shows sent, the service never had it";
      }
      if (pane_->Echoed(typed.client_message_id)) {
        EXPECT_EQ(state, "0") << "its copy came back";
      }
    }
    for (const auto& [conversation, typed_order] : offline_typed) {
      std::vector<std::string> arrival_order;
      for (const std::string& id : arrivals_) {
        if (std::find(typed_order.begin(), typed_order.end(), id) != typed_order.end()) {
          arrival_order.push_back(id);
        }
      }
      EXPECT_EQ(arrival_order, typed_order) << conversation << ": not in the order typed";
    }
    for (const char* conversation : {"c1", "s7"}) {
      EXPECT_EQ(pane_->Rows(conversation), Cache(conversation))
          << conversation << ": the live rows differ from a reload";
    }
  }

  void RunSequence(ModelRunner::Sequence& run) {
    root_ = MakeTempDir("send_model");
    typed_.clear();
    Received();
    received_.clear();
    arrivals_.clear();
    service_up_ = true;
    SetEcho(run, "immediate");
    Open();
    for (int step = 0; step < run.steps() && !HasFailure(); ++step) {
      Step(run);
      if (!HasFailure()) CheckEachStep();
    }
    if (!HasFailure()) Settle(run);
    if (!HasFailure()) CheckEachStep();
    if (!HasFailure()) CheckSettled();
    Close();
  }

  std::string root_;
  std::shared_ptr<Director> director_;
  std::shared_ptr<XmppClient> client_;
  std::shared_ptr<Pane> pane_;
  std::vector<Typed> typed_;
  size_t events_read_ = 0;
  std::map<std::string, int> received_;
  std::vector<std::string> arrivals_;
  // Whether the sign-in of this process got through, once it ends.
  std::shared_ptr<bool> signed_in_ = std::make_shared<bool>(false);
  bool service_up_ = true;
  bool refused_ = false;
};

// The seeds in parts of their own, so that they run side by side.
class SendLifeSeedsTest : public SendLifeModelTest, public testing::WithParamInterface<int> {};

// Sends to a channel and a peer through outages shorter and longer than the
// time-out, echoes held past it, dropped and doubled, and the app quit and
// started again. A failing seed prints the line that replays it.
TEST_P(SendLifeSeedsTest, EveryMessageReachesTheServiceOnceAndShowsOneTrueRow) {
  ModelRunner(20261217 + GetParam() * kSequencesPerPart, kSequencesPerPart, 14)
      .Run([this](ModelRunner::Sequence& run) { RunSequence(run); });
}

INSTANTIATE_TEST_SUITE_P(Part, SendLifeSeedsTest, testing::Range(0, kParts));

// The app quits with a message written and never acknowledged, and starts
// again with the service down: the written one may have arrived and fails;
// three typed then stay sending through a second quit, and the next start
// over a live service sends them once each, in the order typed.
TEST_F(SendLifeModelTest, HeldSendsOutliveTheAppAndAWrittenOneFails) {
  ModelRunner::Sequence run(0, 0);
  root_ = MakeTempDir("send_quit");
  SetEcho(run, "hold");
  Open();
  const Typed written = TypeTo("c1");
  ASSERT_TRUE(MainQueue::RunUntil([&] { return Received().count(written.client_message_id) > 0; },
                                  kModelWait));
  Close();

  service().Kill();
  service_up_ = false;
  Open();
  EXPECT_EQ(Cache("c1"), (PaneRows{{"local_" + written.client_message_id, "1"}}));
  const std::vector<Typed> held = {TypeTo("c1"), TypeTo("s7"), TypeTo("c1")};
  MainQueue::RunUntil([] { return false; }, Scaled(milliseconds(300)));
  Close();
  for (const Typed& typed : held) {
    EXPECT_EQ(Cache(typed.conversation).at("local_" + typed.client_message_id), "2");
  }

  ASSERT_TRUE(service().StartAgain());
  service_up_ = true;
  Open();
  Settle(run);
  CheckSettled();
  EXPECT_EQ(Cache("c1").at("local_" + written.client_message_id), "1");
  EXPECT_EQ(Received().at(written.client_message_id), 1);
  for (const Typed& typed : held) {
    EXPECT_EQ(Received().at(typed.client_message_id), 1) << typed.text;
  }
}

}  // namespace
}  // namespace brixo::test
