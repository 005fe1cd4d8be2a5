#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/auth/auth.h"
#include "core/chat/chat_manager.h"
#include "core/chat/message.h"
#include "core/director/director.h"
#include "core/user/team.h"
#include "core/user/token.h"
#include "core/user/user.h"
#include "core/utils/main_queue.h"
#include "core/utils/service_config.h"
#include "core/xmpp/xmpp_client.h"
#include "support/child_role.h"
#include "support/service_fixture.h"
#include "support/test_director.h"
#include "support/test_environment.h"
#include "support/time_scale.h"
#include "tests/core/chat/database_rows.h"

namespace brixo::test {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kChildWait{15000};
constexpr char kText[] = "kill -9";
constexpr char kChildRole[] = "send-crash";

// One byte each way between the test and the child process.
enum Signal : char {
  kReady = 'R',        // child: signed in over HTTPS and XMPP
  kSend = 'S',         // test: send now
  kSendOffline = 'O',  // test: send once the XMPP connection is seen lost
  kStored = 'T',       // child: the send call returned, the local copy is stored
};

enum class Step { kLocalCopyStored, kStanzaLeft, kAcknowledged };

Team AcmeTeam() { return Team("t1", "acme", "Acme"); }

bool WriteSignal(int fd, Signal signal) {
  const char byte = signal;
  return write(fd, &byte, 1) == 1;
}

std::optional<char> ReadSignal(int fd, milliseconds timeout) {
  pollfd polled = {fd, POLLIN, 0};
  if (poll(&polled, 1, static_cast<int>(timeout.count())) != 1) return std::nullopt;
  char byte = 0;
  if (read(fd, &byte, 1) != 1) return std::nullopt;
  return byte;
}

bool PumpUntil(const std::function<bool()>& done) {
  return MainQueue::RunUntil(done, Scaled(kChildWait));
}

// The child process: signs in as the app would before the framework exists
// (web sign-in, a director over `root`, the XMPP connection), sends one
// message when told to, then stops running the main queue until it is killed.
// It never returns: the threads it started may still run.
[[noreturn]] void RunChild(const std::string& root, int commands, int reports) {
  // This thread is the main thread of the built-in loop.
  MainQueue::RunUntilIdle();
  const Auth auth;
  auth.Init("1", kTestDeviceId, "APPSTORE");
  std::unique_ptr<Token> token;
  std::unique_ptr<User> me;
  bool signed_in = false;
  auth.PostLoginRequest(
      "ann", "pw", "t1", "acme",
      [&](bool ok, long long, std::unique_ptr<Token> reply_token, std::unique_ptr<User> reply_me) {
        signed_in = true;
        if (!ok) return;
        token = std::move(reply_token);
        me = std::move(reply_me);
      });
  if (!PumpUntil([&] { return signed_in; }) || !token || !me) _exit(2);

  auto director = std::make_shared<Director>();
  if (!director->Init(*me, AcmeTeam(), 0, *token, root, "", kTestDeviceId, "1", "APPSTORE")) {
    _exit(3);
  }
  Director::ResetDefaultDirector(director);
  const std::shared_ptr<XmppClient> client = XmppClient::SharedClient();
  // No time-out may fail the send while the test decides when to kill.
  client->timeoutSeconds = 600;
  client->ackIntervalSeconds = 600;
  client->keepAliveSeconds = 600;
  int connected = 0;
  director->Connect(ScaledSeconds(5), [&](bool ok) { connected = ok ? 1 : -1; });
  if (!PumpUntil([&] { return connected != 0; }) || connected != 1) _exit(4);
  if (!WriteSignal(reports, kReady)) _exit(5);

  const std::optional<char> command = ReadSignal(commands, Scaled(kChildWait));
  if (command == kSendOffline &&
      !PumpUntil([&] { return client->state() != XmppClient::kConnected; })) {
    _exit(6);
  }
  director->chat_manager()->SendMessage(*Message::TextMessageForChannel("c1", kText), nullptr);
  WriteSignal(reports, kStored);
  char byte = 0;
  while (read(commands, &byte, 1) > 0) {
  }
  _exit(0);
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : ",") + text;
  return joined;
}

// RunChild in a fresh process of this program, on the test service's
// settings: ROOT CA_FILE CONNECT_TO COMMANDS_FD REPORTS_FD.
const ChildRole kCrashChild(kChildRole, [](const std::vector<std::string>& arguments) {
  if (arguments.size() != 5) return 1;
  ServiceConfig config = *TestServiceConfig();
  config.Set("ca_file", arguments[1], "crash child");
  config.Set("connect_to", arguments[2], "crash child");
  ServiceConfig::Install(std::make_shared<const ServiceConfig>(std::move(config)));
  RunChild(arguments[0], std::stoi(arguments[3]), std::stoi(arguments[4]));
});

class SendCrashTest : public ServiceFixture, public testing::WithParamInterface<Step> {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    if (HasFatalFailure()) return;
    root_ = MakeTempDir("crash");
    const Json data = {{"uid", "u1"},
                       {"token", "access-u1"},
                       {"imToken", "xmpp-u1"},
                       {"secret", "secret-u1"},
                       {"name", "ann"}};
    Command({{"op", "route"},
             {"method", "POST"},
             {"path", "/api/user/signin"},
             {"body", {{"code", 200}, {"data", data}}}});
  }

  void TearDown() override {
    if (child_ > 0) Kill();
    director_.reset();
    Director::ResetDefaultDirector(nullptr);
    XmppClient::ResetSharedClient(nullptr);
    ServiceFixture::TearDown();
  }

  void Command(Json command) {
    ASSERT_TRUE(json::Bool(service().Command(std::move(command)), "ok"));
  }

  void StartChild() {
    int commands[2];
    int reports[2];
    ASSERT_EQ(pipe2(commands, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(reports, O_CLOEXEC), 0);
    const auto config = ServiceConfig::Current();
    child_ = StartChildRole(kChildRole,
                            {root_, config->ca_file(), Joined(config->connect_to()),
                             std::to_string(commands[0]), std::to_string(reports[1])},
                            {commands[0], reports[1]});
    ASSERT_GT(child_, 0);
    close(commands[0]);
    close(reports[1]);
    commands_ = commands[1];
    reports_ = reports[0];
  }

  bool Reported(Signal signal) const {
    return ReadSignal(reports_, Scaled(kChildWait)) == std::optional<char>(signal);
  }

  void Kill() {
    kill(child_, SIGKILL);
    int status = 0;
    waitpid(child_, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended early";
    child_ = -1;
    close(commands_);
    close(reports_);
  }

  Rows Select(const std::string& sql) const { return QueryRows(root_ + "/t1/u1/Brixo.db", sql); }

  // The server's copy reached the child's database.
  bool WaitServerCopy() const {
    const auto deadline = std::chrono::steady_clock::now() + Scaled(kChildWait);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!Select("select 1 from message_c1 where messageId like 'srv%'").empty()) return true;
      std::this_thread::sleep_for(milliseconds(10));
    }
    return false;
  }

  // What a new session over the same data root shows.
  ChatManager::Messages Reopen() {
    const User me("u1", "ann", "Ann", "", "", User::kStateActive, false);
    director_ = std::make_shared<Director>();
    EXPECT_TRUE(director_->Init(me, AcmeTeam(), 0, Token("u1", "access-u1", "xmpp-u1", "secret-u1"),
                                root_, "", kTestDeviceId, "1", "APPSTORE"));
    Director::ResetDefaultDirector(director_);
    return Shown();
  }

  ChatManager::Messages Shown() const {
    long newest = 0;
    bool more = false;
    return director_->chat_manager()->FetchMessagesFromCache("c1", 0, LONG_MAX, 50, &newest, &more,
                                                             false);
  }

  // Signs the reopened session in over a service that echoes again.
  void Connect() {
    Command({{"op", "set"}, {"echo", "immediate"}, {"accept", "normal"}, {"port", "xmpp"}});
    std::optional<bool> connected;
    director_->Connect(ScaledSeconds(5), [&](bool ok) { connected = ok; });
    ASSERT_TRUE(PumpUntil([&] { return connected.has_value(); }));
    ASSERT_TRUE(*connected);
  }

  // Sends `message` once more, connected, as the resend button does.
  void Resend(const Message& message) {
    Connect();
    int completions = 0;
    bool delivered = false;
    director_->chat_manager()->SendMessage(message, [&](bool ok, std::unique_ptr<Message>) {
      ++completions;
      delivered = ok;
    });
    ASSERT_TRUE(PumpUntil([&] { return completions > 0; }));
    MainQueue::RunUntilIdle();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(delivered);
  }

  std::shared_ptr<Director> director_;

  std::string root_;
  pid_t child_ = -1;
  int commands_ = -1;
  int reports_ = -1;
};

TEST_P(SendCrashTest, TheMessageSurvivesExactlyOnce) {
  const Step step = GetParam();
  if (step == Step::kStanzaLeft) Command({{"op", "set"}, {"echo", "drop_all"}});
  StartChild();
  ASSERT_TRUE(Reported(kReady));
  ASSERT_TRUE(service().WaitEvent(IsConnection("xmpp", "bound")));

  if (step == Step::kLocalCopyStored) {
    // The stanza cannot leave: the connection is gone and a new one stalls.
    Command({{"op", "set"}, {"accept", "stall"}, {"port", "xmpp"}});
    Command({{"op", "kick"}, {"uid", "u1"}, {"mode", "abort"}});
    ASSERT_TRUE(WriteSignal(commands_, kSendOffline));
  } else {
    ASSERT_TRUE(WriteSignal(commands_, kSend));
  }
  ASSERT_TRUE(Reported(kStored));
  switch (step) {
    case Step::kLocalCopyStored:
      break;
    case Step::kStanzaLeft:
      EXPECT_TRUE(service().WaitEvent(IsStanza("message", "groupchat")));
      break;
    case Step::kAcknowledged:
      // The child runs no main queue now: only the receive thread stores.
      EXPECT_TRUE(WaitServerCopy());
      break;
  }
  Kill();
  if (step == Step::kLocalCopyStored) {
    EXPECT_FALSE(service().TakeEvent(IsStanza("message")));
  }

  const ChatManager::Messages shown = Reopen();
  ASSERT_EQ(shown.size(), 1u);
  const Message& message = *shown.front();
  EXPECT_EQ(message.text, kText);
  if (step == Step::kAcknowledged) {
    EXPECT_EQ(message.state, MessageState::kNormal);
    EXPECT_EQ(message.messageID.rfind("srv", 0), 0u) << message.messageID;
    EXPECT_TRUE(Select("select * from LocalMessageQueue").empty());
    return;
  }
  if (step == Step::kLocalCopyStored) {
    // It never left: the next connection sends it, once, under its own id.
    EXPECT_EQ(message.state, MessageState::kSending);
    Connect();
    ASSERT_TRUE(PumpUntil([&] { return Shown().front()->state == MessageState::kNormal; }));
    const ChatManager::Messages after = Shown();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after.front()->messageID.rfind("srv", 0), 0u) << after.front()->messageID;
    EXPECT_TRUE(Select("select * from LocalMessageQueue").empty());
    const std::vector<Json> events = service().Events();
    EXPECT_EQ(std::count_if(events.begin(), events.end(), IsStanza("message")), 1);
    return;
  }
  // Written and never acknowledged: it may have arrived. A resend button,
  // not a spinner.
  EXPECT_EQ(message.state, MessageState::kFailed);
  EXPECT_EQ(message.messageID.rfind("local_", 0), 0u) << message.messageID;
  // The queue says the same of it.
  const ChatManager::Messages queued =
      director_->chat_manager()->FetchLocalMessagesNotDeliveredFromCache(ChatManager::kAnyAge);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued.front()->messageID, message.messageID);
  EXPECT_EQ(queued.front()->state, MessageState::kFailed);

  // A cached row does not keep its channel: the resend of the queued row
  // gives the conversation it is shown in.
  Message resent = *queued.front()->Clone();
  resent.channelID = "c1";
  Resend(resent);
  const ChatManager::Messages after = Shown();
  ASSERT_EQ(after.size(), 1u) << "the resend takes the failed copy's place";
  EXPECT_EQ(after.front()->state, MessageState::kNormal);
  EXPECT_EQ(after.front()->messageID.rfind("srv", 0), 0u) << after.front()->messageID;
  EXPECT_EQ(after.front()->text, kText);
  EXPECT_TRUE(Select("select * from LocalMessageQueue").empty());
}

INSTANTIATE_TEST_SUITE_P(EachStepOfTheSendPath, SendCrashTest,
                         testing::Values(Step::kLocalCopyStored, Step::kStanzaLeft,
                                         Step::kAcknowledged),
                         [](const testing::TestParamInfo<Step>& info) {
                           switch (info.param) {
                             case Step::kLocalCopyStored:
                               return "LocalCopyStored";
                             case Step::kStanzaLeft:
                               return "StanzaLeft";
                             case Step::kAcknowledged:
                               return "Acknowledged";
                           }
                           return "";
                         });

}  // namespace
}  // namespace brixo::test
