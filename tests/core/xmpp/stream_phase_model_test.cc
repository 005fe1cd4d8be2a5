#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/utils/main_queue.h"
#include "core/xmpp/user_status_handler.h"
#include "core/xmpp/xmpp_client.h"
#include "support/connection_state_recorder.h"
#include "support/direct_message_stanza.h"
#include "support/message_text_recorder.h"
#include "support/model_runner.h"
#include "support/sanitizers.h"
#include "support/service_fixture.h"
#include "support/time_scale.h"

namespace brixo::test {
namespace {

using std::chrono::milliseconds;

const milliseconds kPhaseWait = Scaled(milliseconds(15000));
// The client's reconnect waits run at this fraction of their settings.
const double kPhaseClientScale = 0.05 * TimeScale();
// Sanitized code runs several times slower: the plain run covers the
// breadth of the seeds.
constexpr int kPhaseSequences = kSanitized ? 8 : 32;

// Whose statuses the client's listeners heard: u2's could only come from
// a planted presence.
class PresenceWitness : public UserStatusHandler {
 public:
  void HandleUserStatusChange(const std::string& uid, User::Status) override {
    if (uid == "u2") ++heard_from_u2;
  }
  std::atomic<int> heard_from_u2{0};
};

std::string PlantedChat(const std::string& text) {
  return DirectMessageStanza("from='u2@brixo.test/desk' to='u1@brixo.test' id='" + text + "'", text,
                             "<tstamp>1700000000.000</tstamp>");
}

std::string StreamErrorOf(const std::string& condition) {
  return "<stream:error><" + condition +
         " xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></stream:error>";
}

// One client through many connections: each cut connects it again, and
// the path it meets may carry what someone on the way (or the server before
// the bind) wrote: stanzas, or a stream error, in clear or inside TLS before
// the bind. Nothing of that is obeyed, and every new connection starts its
// stream from the beginning whatever the last one reached; a conflict after
// the bind, on the verified stream, is obeyed.
class StreamPhaseModelTest : public ServiceFixture {
 protected:
  void Set(const Json& modes) {
    Json command = modes;
    command["op"] = "set";
    ASSERT_TRUE(json::Bool(service().Command(command), "ok")) << modes.dump();
  }

  size_t Count(const TestService::Predicate& predicate) {
    size_t count = 0;
    for (const Json& event : service().EventsSince(first_event_)) count += predicate(event);
    return count;
  }

  bool Connected() const { return client_->state() == XmppClient::kConnected; }

  size_t Replaced() const {
    const auto changes = recorder_->changes();
    return static_cast<size_t>(std::count_if(changes.begin(), changes.end(), [](const auto& c) {
      return c.error == XmppClient::kErrorReplaced;
    }));
  }

  void Open() {
    first_event_ = service().Events().size();
    client_ = std::make_shared<XmppClient>();
    client_->Init("u1@" + service().domain(), "xmpp-u1", "dev1");
    client_->timeScale = kPhaseClientScale;
    client_->timeoutSeconds = static_cast<uint32_t>(
        std::chrono::duration<double>(kPhaseWait).count() / kPhaseClientScale);
    client_->keepAliveSeconds = 600;
    client_->reconnectBackoffFirstMilliseconds = 100;
    client_->reconnectBackoffLongestMilliseconds = 400;
    recorder_ = std::make_unique<ConnectionStateRecorder>(client_.get());
    heard_ = std::make_unique<MessageTextRecorder>();
    presence_ = std::make_unique<PresenceWitness>();
    client_->AddConnectionStateHandler(recorder_.get());
    client_->AddMessageHandler(heard_.get());
    client_->AddUserStatusHandler(presence_.get());
    SignIn();
  }

  void Close() {
    if (!client_) return;
    client_->RemoveUserStatusHandler(presence_.get());
    client_->RemoveMessageHandler(heard_.get());
    client_->RemoveConnectionStateHandler(recorder_.get());
    client_.reset();
    MainQueue::RunUntilIdle();
  }

  void SignIn() {
    bool done = false;
    bool ok = false;
    client_->Reconnect([&](bool signed_in, XmppClient::AuthResult) {
      done = true;
      ok = signed_in;
    });
    ASSERT_TRUE(MainQueue::RunUntil([&] { return done; }, kPhaseWait));
    ASSERT_TRUE(ok) << "a clean path signs in";
    cut_ = false;
  }

  // Ends the connection from the service's side: the client connects again.
  void Cut(ModelRunner::Sequence& run) {
    const std::string mode = run.draw().Pick({"graceful", "abort", "reset"});
    run.Note("cut the connection (" + mode + ")");
    opened_ = Count(IsConnection("xmpp", "open"));
    bound_ = Count(IsConnection("xmpp", "bound"));
    heard_states_ = recorder_->states().size();
    cut_ = true;
    ASSERT_EQ(
        json::Int32(service().Command({{"op", "kick"}, {"uid", "u1"}, {"mode", mode}}), "count"),
        1);
  }

  // What the next connections meet, and the cut that makes the client meet it.
  void Plant(ModelRunner::Sequence& run) {
    where_ = run.draw().Pick({"before_proceed", "with_proceed", "after_tls", "before_bind"});
    const std::string text = "planted " + std::to_string(planted_++);
    const int kind = run.draw().Below(3);
    std::string xml = PlantedChat(text) + "<presence from='u2@brixo.test/desk'/>";
    ends_stream_ = kind > 0;
    if (ends_stream_) {
      xml = (kind == 1 ? "" : PlantedChat(text)) +
            StreamErrorOf(run.draw().Pick({"conflict", "system-shutdown", "not-authorized"}));
    }
    run.Note("plant " + xml + " at " + where_);
    Set({{"inject", where_}, {"inject_xml", xml}});
    Cut(run);
  }

  void Clean(ModelRunner::Sequence& run) {
    run.Note("a clean path");
    where_ = "none";
    ends_stream_ = false;
    Set({{"inject", "none"}});
  }

  // Another sign-in takes the session just after a bind.
  void Yield(ModelRunner::Sequence& run) {
    run.Note("another sign-in takes the session after the bind");
    Set({{"inject", "after_bind"}, {"inject_xml", StreamErrorOf("conflict")}});
    Cut(run);
    ASSERT_TRUE(MainQueue::RunUntil([&] { return Replaced() > yields_; }, kPhaseWait));
    ++yields_;
    Set({{"inject", "none"}});
    where_ = "none";
    ends_stream_ = false;
    run.Note("sign in again");
    SignIn();
  }

  void Deliver(ModelRunner::Sequence& run) {
    const std::string text = "delivered " + std::to_string(delivered_.size());
    run.Note("deliver " + text);
    delivered_.push_back(text);
    ASSERT_EQ(
        json::Int32(service().Command(
                        {{"op", "send"}, {"to", "u1@brixo.test/dev1"}, {"xml", PlantedChat(text)}}),
                    "count"),
        1);
    ASSERT_TRUE(MainQueue::RunUntil([&] { return heard_->texts().size() >= delivered_.size(); },
                                    kPhaseWait));
  }

  // A path that ends every stream is only ever made clean again; every
  // other step starts from a bound client, so that what it changes meets
  // the connections after it.
  void Step(ModelRunner::Sequence& run) {
    if (ends_stream_) return Clean(run);
    const int pick = run.draw().Below(10);
    if (pick < 4) return Plant(run);
    if (pick < 6) return Cut(run);
    if (pick < 7) return Yield(run);
    if (pick < 9) return Deliver(run);
    return Clean(run);
  }

  // Where the step left the client: bound on a path that lets it bind,
  // trying again and never bound on one that ends every stream.
  void AwaitOutcome() {
    if (ends_stream_) {
      ASSERT_TRUE(MainQueue::RunUntil(
          [&] { return Count(IsConnection("xmpp", "open")) >= opened_ + 2; }, kPhaseWait))
          << "the client stopped trying";
      const auto states = recorder_->states();
      EXPECT_EQ(std::count(states.begin() + static_cast<std::ptrdiff_t>(heard_states_),
                           states.end(), XmppClient::kConnected),
                0)
          << "bound on a stream that ends before the bind";
      return;
    }
    // Bound again since the cut, if there was one.
    ASSERT_TRUE(MainQueue::RunUntil(
        [&] { return Connected() && (!cut_ || Count(IsConnection("xmpp", "bound")) > bound_); },
        kPhaseWait))
        << "a clean path binds again";
    cut_ = false;
  }

  void CheckEachStep() {
    EXPECT_EQ(heard_->texts(), delivered_) << "only what came after the bind is heard";
    EXPECT_EQ(presence_->heard_from_u2, 0) << "a planted presence was heard";
    EXPECT_EQ(Replaced(), yields_) << "a stream error before the bind was obeyed";
  }

  void RunSequence(ModelRunner::Sequence& run) {
    Set({{"inject", "none"}});
    where_ = "none";
    ends_stream_ = false;
    cut_ = false;
    delivered_.clear();
    yields_ = 0;
    Open();
    for (int step = 0; step < run.steps() && !HasFailure(); ++step) {
      Step(run);
      if (!HasFailure()) AwaitOutcome();
      if (!HasFailure()) CheckEachStep();
    }
    Close();
  }

  std::shared_ptr<XmppClient> client_;
  std::unique_ptr<ConnectionStateRecorder> recorder_;
  std::unique_ptr<MessageTextRecorder> heard_;
  std::unique_ptr<PresenceWitness> presence_;
  size_t first_event_ = 0;
  size_t opened_ = 0;
  size_t bound_ = 0;
  size_t heard_states_ = 0;
  size_t yields_ = 0;
  int planted_ = 0;
  std::vector<std::string> delivered_;
  std::string where_ = "none";
  // What the path does to a stream now.
  bool ends_stream_ = false;
  // A connection was cut since the client was last seen bound.
  bool cut_ = false;
};

TEST_F(StreamPhaseModelTest, NothingBeforeTheBindIsObeyedAndEachConnectionStartsClean) {
  ModelRunner(20261218, kPhaseSequences, 10).Run([this](ModelRunner::Sequence& run) {
    RunSequence(run);
  });
}

}  // namespace
}  // namespace brixo::test
