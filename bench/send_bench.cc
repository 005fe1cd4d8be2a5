#include <benchmark/benchmark.h>
#include <gloox/tag.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/bench_director.h"
#include "bench/support/bench_ratio.h"
#include "core/chat/chat_manager.h"
#include "core/chat/message.h"
#include "core/director/director.h"
#include "core/utils/main_queue.h"
#include "core/utils/service_config.h"
#include "core/xmpp/message_handler.h"
#include "core/xmpp/xmpp_client.h"
#include "core/xmpp/xmpp_engine.h"
#include "support/bare_xmpp_client.h"
#include "support/test_environment.h"
#include "support/test_service.h"

namespace {

using brixo::Director;
using brixo::MainQueue;
using brixo::Message;
using brixo::XmppClient;
using brixo::test::BareXmppClient;
using brixo::test::TestService;
using Clock = std::chrono::steady_clock;

constexpr int kSends = 500;
constexpr int kReceived = 1000;
constexpr int kReceiveRounds = 5;
constexpr std::chrono::milliseconds kReceiveWait{60000};
constexpr char kBatchMs[] = "batch_ms";
constexpr std::chrono::milliseconds kWait{5000};
constexpr char kMedian[] = "median_us";
constexpr char kIdleCpu[] = "idle_cpu_s";
constexpr std::chrono::seconds kIdle{10};

// The local test service of this run, started by main.
TestService* service = nullptr;

// Reads what the service reported so far: it stops once its event pipe is
// full, and nothing here waits for its events.
void DrainEvents() {
  service->TakeEvent([](const brixo::Json&) { return false; });
}

// Round-trip times of one run; their median goes out as a counter, so that
// a slow outlier of a loaded machine does not decide the ratio.
class RoundTrips {
 public:
  void Add(Clock::duration elapsed) {
    micros_.push_back(std::chrono::duration<double, std::micro>(elapsed).count());
  }
  void Report(benchmark::State& state) {
    if (micros_.empty()) return;
    const auto middle = micros_.begin() + static_cast<long>(micros_.size() / 2);
    std::nth_element(micros_.begin(), middle, micros_.end());
    state.counters[kMedian] = *middle;
  }

 private:
  std::vector<double> micros_;
};

// A director of u1 over `folder`, signed in to the service; the run is
// marked failed when it cannot sign in.
std::shared_ptr<Director> SignedInDirector(const std::string& folder, benchmark::State& state) {
  auto director =
      brixo::bench::MakeDirector(folder, brixo::Token("u1", "access-u1", "xmpp-u1", "secret-u1"));
  int signed_in = 0;
  director->Connect(5, [&signed_in](bool ok) { signed_in = ok ? 1 : -1; });
  MainQueue::RunUntil([&] { return signed_in != 0; }, kWait);
  if (signed_in != 1) state.SkipWithError("the product client did not sign in");
  return director;
}

// P4: a text message through the chat manager until the server's copy
// replaced the sending copy.
void BM_SendToAcknowledgement(benchmark::State& state) {
  const auto director = SignedInDirector("send", state);
  RoundTrips trips;
  int sent = 0;
  for (auto _ : state) {
    const auto message = Message::TextMessageForChannel("c1", "hello " + std::to_string(++sent));
    // Shared: a completion of a failed run may still be queued at the end.
    const auto outcome = std::make_shared<int>(0);
    const auto start = Clock::now();
    director->chat_manager()->SendMessage(
        *message, [outcome](bool ok, std::unique_ptr<Message>) { *outcome = ok ? 1 : -1; });
    if (!MainQueue::RunUntil([&] { return *outcome != 0; }, kWait) || *outcome != 1) {
      state.SkipWithError("a send was not acknowledged");
      break;
    }
    trips.Add(Clock::now() - start);
    DrainEvents();
  }
  trips.Report(state);
  Director::ResetDefaultDirector(nullptr);
  XmppClient::ResetSharedClient(nullptr);
  MainQueue::RunUntilIdle();
}
BENCHMARK(BM_SendToAcknowledgement)->Iterations(kSends)->UseRealTime();

// User and system CPU time of the whole process so far, from /proc/self/stat.
double ProcessCpuSeconds() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  std::getline(stat, line);
  // The fields after the command name, which may hold blanks, start at state.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  unsigned long long user = 0;
  unsigned long long system = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) user = std::stoull(field);
    if (i == 15) system = std::stoull(field);
  }
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A signed-in session left alone: what the process burns while nothing happens.
void BM_IdleSignedIn(benchmark::State& state) {
  const auto director = SignedInDirector("idle", state);
  MainQueue::RunUntilIdle();
  double idle_cpu = 0;
  for (auto _ : state) {
    const double before = ProcessCpuSeconds();
    MainQueue::PostAfter(kIdle, [] { MainQueue::Quit(); });
    MainQueue::Run();
    idle_cpu = ProcessCpuSeconds() - before;
  }
  state.counters[kIdleCpu] = idle_cpu;
  Director::ResetDefaultDirector(nullptr);
  XmppClient::ResetSharedClient(nullptr);
  MainQueue::RunUntilIdle();
}
BENCHMARK(BM_IdleSignedIn)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

bool IsEcho(const gloox::Tag& tag, const std::string& body) {
  const gloox::Tag* child = tag.findChild("body");
  return child != nullptr && child->cdata() == body;
}

// Counts the messages the client stored; called on its receive thread.
class StoredCounter : public brixo::MessageHandler {
 public:
  void HandleMessage(const Message&) override {}
  void HandleDirectMessage(const Message&) override { ++stored; }
  void HandleChannelMessage(const Message&) override { ++stored; }

  std::atomic<int> stored{0};
};

// A channel message from u2 as the service routes it to u1; the service
// numbers each copy in place of "{n}".
const char kChannelMessage[] =
    "<message type='groupchat' id='r{n}' from='c1@channel.brixo.test/u2' "
    "to='u1@brixo.test/desktop' client_message_id='{n}' client_id='phone'>"
    "<body>hello [@u1|Ann], message {n} of the burst</body><bx_ft>1</bx_ft><bx_tt>1</bx_tt>"
    "<bx_type>1</bx_type><bx_client>3</bx_client><bx_mk>1</bx_mk><bx_ac/><bx_sid/>"
    "<tstamp>1700000000</tstamp></message>";

// 1,000 channel messages from the bytes on the socket until each is a row
// of the cache (the after-store handlers heard of it).
void BM_ReceiveMessages(benchmark::State& state) {
  const auto director = SignedInDirector("receive", state);
  StoredCounter counter;
  const auto client = XmppClient::SharedClient();
  if (client) client->AddMessageHandler(&counter);
  double batch_ms = 0;
  int round = 0;
  for (auto _ : state) {
    const int target = (round + 1) * kReceived;
    const auto start = Clock::now();
    service->Command({{"op", "send_numbered"},
                      {"to", "u1"},
                      {"xml", kChannelMessage},
                      {"first", round++ * kReceived},
                      {"count", kReceived}});
    if (!MainQueue::RunUntil([&] { return counter.stored >= target; }, kReceiveWait)) {
      state.SkipWithError("the messages were not all stored");
      break;
    }
    batch_ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    DrainEvents();
  }
  if (round > 0) state.counters[kBatchMs] = batch_ms / round;
  if (client) client->RemoveMessageHandler(&counter);
  Director::ResetDefaultDirector(nullptr);
  XmppClient::ResetSharedClient(nullptr);
  MainQueue::RunUntilIdle();
}
BENCHMARK(BM_ReceiveMessages)
    ->Iterations(kReceiveRounds)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same text from a bare gloox client to the same channel until the
// service's copy comes back.
void BM_SendToEchoBare(benchmark::State& state) {
  BareXmppClient client(*service, "u2", "xmpp-u2");
  RoundTrips trips;
  if (!client.SignIn()) state.SkipWithError("the bare client did not sign in");
  const std::string to = "c1@channel." + service->domain();
  int sent = 0;
  for (auto _ : state) {
    const std::string body = "hello " + std::to_string(++sent);
    bool echoed = false;
    const auto start = Clock::now();
    client.Send("<message type='groupchat' to='" + to + "' id='bare" + std::to_string(sent) +
                "'><body>" + body + "</body></message>");
    const bool arrived = client.PumpUntil([&] {
      for (const auto& tag : client.Take("message")) echoed = echoed || IsEcho(*tag, body);
      return echoed;
    });
    if (!arrived) {
      state.SkipWithError("a message did not come back");
      break;
    }
    trips.Add(Clock::now() - start);
    DrainEvents();
  }
  trips.Report(state);
}
BENCHMARK(BM_SendToEchoBare)->Iterations(kSends)->UseRealTime();

std::string RunName(const std::string& benchmark) {
  return benchmark + "/iterations:" + std::to_string(kSends) + "/real_time";
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  auto started = TestService::Start(TestService::BasicScenario());
  if (!started) return 1;
  service = started.get();
  service->InstallConfig();
  // The bench thread is the main thread of the built-in loop.
  MainQueue::RunUntilIdle();
  const int result = brixo::bench::RunWithRatios(
      argc, argv,
      {{"P4 send to acknowledgement / bare client's echo (median)",
        RunName("BM_SendToAcknowledgement"), RunName("BM_SendToEchoBare"), 2.0, kMedian},
       {"idle signed-in process, CPU seconds over 10 s", "BM_IdleSignedIn/iterations:1/real_time",
        "", 0.1, kIdleCpu},
       {"receive 1,000 messages, socket to stored rows, ms",
        "BM_ReceiveMessages/iterations:5/real_time", "", 2000, kBatchMs}});
  started.reset();
  brixo::XmppEngine::WaitForDetachedThreads();
  std::filesystem::remove_all(brixo::test::TempRoot());
  return result;
}
