/*
 * Runs the XMPP client against a real Prosody server on the loopback interface, over TLS with the
 * test certificates. The fixture starts a server for each test, registers two accounts and
 * installs settings that redirect the service's host names to the server's port, so it has to run
 * before any client signs in. Clients work asynchronously: the helpers start a request, pump the
 * main queue until its completion is called and turn the outcome into a bool. The tests cover the
 * ordinary requests, recovery from an outage and a peer's stanza that is nested too deep.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "core/chat/chat_manager.h"
#include "core/chat/message.h"
#include "core/director/director.h"
#include "core/utils/main_queue.h"
#include "core/utils/service_config.h"
#include "core/xmpp/xmpp_client.h"
#include "support/connection_state_recorder.h"
#include "support/direct_message_stanza.h"
#include "support/log_capture.h"
#include "support/message_text_recorder.h"
#include "support/test_director.h"
#include "support/test_environment.h"
#include "support/test_service.h"
#include "support/time_scale.h"

namespace brixo::test {
namespace {

using std::chrono::milliseconds;

constexpr char kProsody[] = "/usr/bin/prosody";
constexpr char kProsodyCtl[] = "/usr/bin/prosodyctl";
const milliseconds kWait = Scaled(kExpectedWait);

// Binding to port 0 lets the kernel pick a free port, which getsockname then reads back. The
// socket is closed again, so the server can bind the port itself.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

// Tells whether something listens on the port; the connection is closed at once, as only its
// success matters.
bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

// Starts a program without waiting for it and returns its process id, or -1 on failure. The first
// argument must be a full path, since posix_spawn does not search PATH.
pid_t Spawn(const std::vector<std::string>& arguments, const std::string& output) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0600);
  // File actions run in the order they were added: standard output is opened on the file first,
  // then standard error is made a copy of it.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Returns the raw wait status, which is 0 only for a normal exit with code 0, and -1 when the
// program could not be started.
int Run(const std::vector<std::string>& arguments, const std::string& output) {
  const pid_t pid = Spawn(arguments, output);
  int status = -1;
  if (pid > 0) waitpid(pid, &status, 0);
  return status;
}

// A Prosody of its own on a free loopback port, with the test PKI and one
// account, requiring TLS.
class ProsodyServer {
 public:
  ProsodyServer() : folder_(MakeTempDir("prosody")), port_(FreePort()) {}
  ~ProsodyServer() { Stop(); }

  // Accounts as user id and password.
  bool Start(const std::vector<std::pair<std::string, std::string>>& accounts) {
    // The server certificate and its key are expected in the same folder as the CA file.
    const std::string pki = std::filesystem::path(TestService::CaFile()).parent_path();
    std::filesystem::create_directories(folder_ + "/data");
    std::filesystem::create_directories(folder_ + "/certs");
    // Everything the server writes goes to its own temporary folder. It listens only for clients,
    // on the chosen loopback port, and refuses sessions without encryption.
    std::ofstream(config_path()) << "pidfile = \"" << folder_ << "/prosody.pid\"\n"
                                 << "data_path = \"" << folder_ << "/data\"\n"
                                 << "certificates = \"" << folder_ << "/certs\"\n"
                                 << "log = { info = \"" << folder_ << "/prosody.log\" }\n"
                                 << "run_as_root = true\n"
                                 << "interfaces = { \"127.0.0.1\" }\n"
                                 << "c2s_ports = { " << port_ << " }\n"
                                 << "s2s_ports = {}\nhttp_ports = {}\nhttps_ports = {}\n"
                                 << "c2s_require_encryption = true\n"
                                 << "authentication = \"internal_plain\"\n"
                                 << "modules_enabled = { \"roster\", \"saslauth\", \"tls\", "
                                    "\"disco\", \"ping\", \"presence\" }\n"
                                 << "modules_disabled = { \"s2s\", \"offline\" }\n"
                                 << "VirtualHost \"brixo.test\"\n"
                                 << "  ssl = { certificate = \"" << pki << "/server.pem\", key = \""
                                 << pki << "/server.key\" }\n";
    // Accounts are written to the data folder before the server is launched; one failed
    // registration gives up the whole start.
    for (const auto& [uid, password] : accounts) {
      if (Run({kProsodyCtl, "--config", config_path(), "register", uid, "brixo.test", password},
              output_path()) != 0) {
        return false;
      }
    }
    return Launch();
  }

  // An outage: the server goes away and comes back on the same port.
  bool Restart() {
    // The configuration and data folder stay as they were, so the accounts survive and the port is
    // the same.
    Stop();
    return Launch();
  }

  void Stop() {
    // Makes a second call harmless, such as the destructor's after an explicit stop.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Waiting for the process to end frees the port before Restart launches the next one, and
    // leaves no zombie behind.
    waitpid(pid_, nullptr, 0);
    // Forgets the id, so that a later Stop cannot signal an unrelated process that was given the
    // same number.
    pid_ = -1;
  }

  int port() const { return port_; }

  std::string NotReady() const {
    return "Prosody did not accept connections on 127.0.0.1:" + std::to_string(port_) + " within " +
           std::to_string(kReadyWait.count()) + " s; see " + output_path();
  }

 private:
  std::string config_path() const { return folder_ + "/prosody.cfg.lua"; }
  std::string output_path() const { return folder_ + "/output.txt"; }

  bool Launch() {
    // With -F the server stays in the foreground, so pid_ is the server itself and Stop can signal
    // it and wait for it.
    pid_ = Spawn({kProsody, "--config", config_path(), "-F"}, output_path());
    const auto deadline = std::chrono::steady_clock::now() + kReadyWait;
    // Tries every 50 ms until a connection succeeds. A failed spawn skips the loop and returns
    // false; a passed deadline returns false with pid_ still set, so the destructor ends the
    // process.
    while (pid_ > 0 && !Accepts(port_)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(milliseconds(50));
    }
    return pid_ > 0;
  }

  std::string folder_;
  int port_;
  pid_t pid_ = -1;
};

class XmppProsodyTest : public testing::Test {
 protected:
  void SetUp() override {
    if (access(kProsody, X_OK) != 0) GTEST_SKIP() << "Prosody is not installed";
    ASSERT_TRUE(prosody_.Start({{"u1", "xmpp-u1"}, {"u2", "xmpp-u2"}})) << prosody_.NotReady();
    // Works on a copy, so the shared test settings stay unchanged and TearDown can install them
    // again.
    ServiceConfig config = *TestServiceConfig();
    config.Set("ca_file", TestService::CaFile(), "test");
    std::string entries;
    for (const char* host : {"x1", "x2", "x3"}) {
      entries += std::string(entries.empty() ? "" : ",") + host +
                 ".brixo.test:5222:127.0.0.1:" + std::to_string(prosody_.port());
    }
    config.Set("connect_to", entries, "test");
    ServiceConfig::Install(std::make_shared<const ServiceConfig>(std::move(config)));
  }
  // The settings are process-wide: without this, later tests would still be redirected to a server
  // that is gone.
  void TearDown() override { ServiceConfig::Install(TestServiceConfig()); }

  ProsodyServer prosody_;
};

// Succeeds only if the completion was called exactly once, with true: a time-out leaves the count
// at 0, and a second call seen by then makes it 2.
bool RequestSucceeds(const std::function<void(XmppClient::RequestCompletion)>& start) {
  // A ping completes on the receive thread; the flag is set before the count.
  std::atomic<int> calls{0};
  bool ok = false;
  start([&](bool result) {
    ok = result;
    ++calls;
  });
  MainQueue::RunUntil([&] { return calls > 0; }, kWait);
  return calls == 1 && ok;
}

// Folds the two results of a sign-in into one bool, so that RequestSucceeds can do the waiting and
// counting.
bool SignInSucceeds(const std::function<void(XmppClient::SignInCompletion)>& start) {
  return RequestSucceeds([&](XmppClient::RequestCompletion done) {
    start([done](bool ok, XmppClient::AuthResult result) {
      done(ok && result == XmppClient::kSignedIn);
    });
  });
}

TEST_F(XmppProsodyTest, SignsInSendsPresencePingsAndReconnectsWithVerifiedTls) {
  auto client = std::make_shared<XmppClient>();
  client->Init("u1@brixo.test", "xmpp-u1", "dev1");
  client->timeoutSeconds = ScaledSeconds(5);
  EXPECT_TRUE(SignInSucceeds([&](auto done) { client->SignIn(done); }));
  EXPECT_TRUE(
      RequestSucceeds([&](auto done) { client->SendPresenceByStatus(User::kStatusAway, done); }));
  EXPECT_TRUE(RequestSucceeds([&](auto done) { client->SendPingToServer(done); }));
  // The ping that follows shows that the connection made by Reconnect can be used, not just that
  // it signed in.
  EXPECT_TRUE(SignInSucceeds([&](auto done) { client->Reconnect(done); }));
  EXPECT_TRUE(RequestSucceeds([&](auto done) { client->SendPingToServer(done); }));
}

// The password is made from the user id and must match the accounts registered in SetUp, such as
// xmpp-u1 for u1. A failed sign-in is recorded as a test failure, but the client is still
// returned.
std::shared_ptr<XmppClient> SignedInClient(const std::string& uid, const std::string& resource) {
  auto client = std::make_shared<XmppClient>();
  client->Init(uid + "@brixo.test", "xmpp-" + uid, resource);
  client->timeoutSeconds = ScaledSeconds(5);
  EXPECT_TRUE(SignInSucceeds([&](auto done) { client->SignIn(done); }));
  return client;
}

TEST_F(XmppProsodyTest, AfterTheServerRestartsTheClientComesBackOnItsOwn) {
  auto client = std::make_shared<XmppClient>();
  client->Init("u1@brixo.test", "xmpp-u1", "dev1");
  client->timeoutSeconds = ScaledSeconds(5);
  // Short delays between attempts let the client return well within kWait.
  client->reconnectBackoffFirstMilliseconds = 50;
  client->reconnectBackoffLongestMilliseconds = 400;
  ConnectionStateRecorder recorder(client.get());
  client->AddConnectionStateHandler(&recorder);
  ASSERT_TRUE(SignInSucceeds([&](auto done) { client->SignIn(done); }));
  ASSERT_TRUE(prosody_.Restart()) << prosody_.NotReady();
  // Looks only at the latest state, because others may be reported on the way back to a
  // connection.
  const auto connected = [&] {
    const auto states = recorder.states();
    return !states.empty() && states.back() == XmppClient::kConnected;
  };
  ASSERT_TRUE(MainQueue::RunUntil(connected, kWait));
  const auto states = recorder.states();
  // The recorder was added before the sign-in, yet the first state expected is the loss: the
  // sign-in itself must not be reported as a change.
  EXPECT_EQ(states.front(), XmppClient::kDisconnected);
  // Attempts that fail while the server is down must not each be reported as a new loss.
  EXPECT_EQ(std::count(states.begin(), states.end(), XmppClient::kDisconnected), 1);
  EXPECT_TRUE(RequestSucceeds([&](auto done) { client->SendPingToServer(done); }));
  // The recorder is destroyed before the client, being declared after it, so it has to be taken
  // off first.
  client->RemoveConnectionStateHandler(&recorder);
}

// A direct message of the product from u2 to u1 on dev1, with `inner` inside.
std::string DirectMessage(const std::string& id, const std::string& body,
                          const std::string& inner = "") {
  return DirectMessageStanza("to='u1@brixo.test/dev1' id='" + id + "'", body, inner);
}

// Any member can get a stanza to any other through an ordinary server: one
// nested past the limit costs only itself, not the recipient's connection.
TEST_F(XmppProsodyTest, AMessageNestedTooDeepFromAPeerIsDroppedAndTheNextArrives) {
  LogCapture capture;
  const std::shared_ptr<Director> director = InstallTestDirector(MakeTempDir("cache"));
  const std::shared_ptr<XmppClient> recipient = SignedInClient("u1", "dev1");
  // A client the director did not start is given its store by hand.
  recipient->SetStore(director);
  ConnectionStateRecorder recorder(recipient.get());
  MessageTextRecorder heard;
  recipient->AddConnectionStateHandler(&recorder);
  recipient->AddMessageHandler(&heard);
  const std::shared_ptr<XmppClient> sender = SignedInClient("u2", "dev2");
  // The server never echoes a direct message: no send of the peer's may end.
  sender->timeoutSeconds = 600;
  sender->ackIntervalSeconds = 600;

  std::string levels;
  // Every level is closed again, which keeps the XML well-formed: about 210,000 bytes whose only
  // fault is their depth.
  for (int i = 0; i < 30000; ++i) levels += "<a>";
  for (int i = 0; i < 30000; ++i) levels += "</a>";
  const auto ignore = [](bool, std::unique_ptr<Message>) {};
  const Conversation u1{ChannelType::kIM, "u1"};
  // Sent first on the same connection, so the deep message reaches the recipient ahead of the
  // second one. Once the second has been heard, the first can no longer be merely late.
  sender->SendTextMessage(DirectMessage("deep", "deep", levels), u1, "1", ignore);
  sender->SendTextMessage(DirectMessage("second", "second"), u1, "2", ignore);
  ASSERT_TRUE(MainQueue::RunUntil([&] { return !heard.texts().empty(); }, kWait));
  EXPECT_EQ(heard.texts(), std::vector<std::string>{"second"});
  // No change of state since the sign-in means the connection was never dropped, not even for a
  // quick reconnect.
  EXPECT_TRUE(recorder.states().empty());
  EXPECT_EQ(recipient->state(), XmppClient::kConnected);
  // Handlers hear a message on the receive thread before it is stored.
  ChatManager::Messages stored;
  // Each poll replaces stored with a fresh fetch, so after the wait it holds the result that ended
  // it.
  const auto fetchStored = [&] {
    long newest = 0;
    bool more = false;
    stored = director->chat_manager()->FetchMessagesFromCache("im1", 0, LONG_MAX, 50, &newest,
                                                              &more, false);
    return !stored.empty();
  };
  ASSERT_TRUE(MainQueue::RunUntil(fetchStored, kWait));
  // Exactly one message shows that the deep one was kept out of the store as well as away from the
  // handlers.
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored.front()->messageID, "second");
  EXPECT_TRUE(RequestSucceeds([&](auto done) { recipient->SendPingToServer(done); }));
  size_t skips = 0;
  for (const auto& [level, line] : capture.lines()) {
    skips += line == "XMPP stanza skipped: nested too deep" ? 1 : 0;
  }
  // The skip is logged once for the whole stanza, not once for each level.
  EXPECT_EQ(skips, 1u);

  // Both handlers are locals destroyed before the recipient, so they must be removed while they
  // still exist.
  recipient->RemoveMessageHandler(&heard);
  recipient->RemoveConnectionStateHandler(&recorder);
  Director::ResetDefaultDirector(nullptr);
}

}  // namespace
}  // namespace brixo::test
