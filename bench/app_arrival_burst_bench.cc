#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/chat/ChatViewController.h"
#include "app/kit/Constants.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/sessions/SessionItem.h"
#include "app/sessions/SessionViewController.h"
#include "app/shell/MainViewController.h"
#include "bench/app_support/app_benchmark_main.h"
#include "bench/app_support/app_session.h"
#include "bench/app_support/demo_sign_in.h"
#include "bench/app_support/gui_loop.h"
#include "bench/app_support/open_conversation.h"
#include "bench/app_support/paint_watch.h"
#include "bench/app_support/stall_meter.h"
#include "bench/support/bench_ratio.h"
#include "cocoa/Authorization/BXCAuth.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/BXCTeam.h"
#include "core/utils/service_config.h"
#include "support/test_service.h"

// The demo team's main window, offscreen: 2,000 messages arriving at once in
// the open conversation, with the GUI thread's longest stall while they come
// (the lateness of a 10 ms timer), and the switch to another conversation
// right after against the same switch before any burst.

namespace {

using brixo::Json;
using brixo::bench::PaintWatch;
using brixo::bench::RunFor;
using brixo::bench::RunUntil;
using brixo::bench::StallMeter;
using brixo::test::TestService;
using Clock = std::chrono::steady_clock;

constexpr int kBurst = 2000;
// "general", open first, and "random" of the demo team.
constexpr char kOpenChannel[] = "c1";
constexpr char kOtherChannel[] = "c2";
constexpr char kSender[] = "u2";
constexpr char kStallCounter[] = "stall_ms";
constexpr std::chrono::milliseconds kTick{10};
constexpr std::chrono::milliseconds kSettle{200};
// The burst before any of this issue's work took minutes.
constexpr std::chrono::milliseconds kBurstWait{600000};
constexpr double kFirstBurstTime = 1800000000.0;

TestService* service = nullptr;
std::shared_ptr<WindowController> window;
int burstsSent = 0;

MainViewController& Main() {
  return *qobject_cast<MainViewController*>(window->contentViewController());
}

ChatViewController& Chat() { return *Main().chatViewController(); }

std::string ChannelStanza(int i) {
  const std::string id = "burst-" + std::to_string(i);
  const auto seconds = static_cast<long long>(kFirstBurstTime) + i;
  return "<message type='groupchat' id='" + id + "' from='" + kOpenChannel + "@channel." +
         service->domain() + "/" + kSender + "' to='u1@" + service->domain() +
         "'><body>Burst message " + std::to_string(i) +
         " about the *release*, notes at https://example.test/n/" + std::to_string(i) +
         "</body><bx_tt>1</bx_tt><bx_sid/><bx_type>1</bx_type><bx_ft>1</bx_ft><tstamp>" +
         std::to_string(seconds) + ".000</tstamp></message>";
}

// kBurst channel messages to u1 in one write.
bool SendBurst() {
  std::string xml;
  const int first = burstsSent * kBurst;
  for (int i = first; i < first + kBurst; ++i) xml += ChannelStanza(i);
  ++burstsSent;
  const Json ack = service->Command({{"op", "send"}, {"to", "u1"}, {"xml", xml}});
  return brixo::json::Int32(ack, "count") >= 1;
}

bool Open(const std::string& conversation) {
  return brixo::bench::OpenConversation(Main(), conversation);
}

// ---- Benchmarks

// The baseline: from "general" to "random" of the demo team.
void BM_DemoSwitch(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Open(kOpenChannel);
    RunFor(kSettle);
    state.ResumeTiming();
    if (!Open(kOtherChannel)) state.SkipWithError("the other conversation was not painted");
  }
}
BENCHMARK(BM_DemoSwitch)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same switch right after a burst came into "general" while it was open.
void BM_SwitchAfterBurst(benchmark::State& state) {
  double longest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Open(kOpenChannel);
    RunFor(kSettle);
    const size_t before = Chat().chatDatas().size();
    if (!SendBurst()) {
      state.SkipWithError("the burst was not sent");
      break;
    }
    std::optional<StallMeter> meter(std::in_place);
    // Until every arrival has its row in the table.
    const bool arrived = RunUntil(
        [before] {
          const size_t rows = Chat().chatDatas().size();
          return rows >= before + kBurst &&
                 static_cast<size_t>(Chat().chatTableView()->numberOfRows()) == rows;
        },
        kBurstWait);
    longest = std::max(longest, meter->LongestMs());
    meter.reset();
    if (!arrived) {
      state.SkipWithError("the burst did not arrive");
      break;
    }
    state.ResumeTiming();
    if (!Open(kOtherChannel)) state.SkipWithError("the other conversation was not painted");
  }
  state.counters[kStallCounter] = longest;
}
BENCHMARK(BM_SwitchAfterBurst)->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- The session

// The demo team of scripts/run on the local test service, signed in as its
// printed user, with avatars from the static host that the script sets.
std::shared_ptr<BXCDirector> SignInToDemo(TestService& demo) {
  brixo::ServiceConfig config = *demo.Config();
  config.Set("object_storage_url", "https://static." + demo.domain(), "demo bench");
  brixo::ServiceConfig::Install(std::make_shared<const brixo::ServiceConfig>(std::move(config)));
  return brixo::bench::SignInAsDemoUser(demo);
}

// The main window the way signing in opens it, with "general" open.
bool ShowMainWindow() {
  window = WindowController::create(
      Storyboard::main().instantiate(QStringLiteral("MainViewController")));
  const PaintWatch watch(*window->window());
  window->showWindow();
  if (!watch.RunToFirstPaint()) return false;
  // The list's first listings replace the rows once.
  RunFor(std::chrono::milliseconds(1000));
  return Open(kOpenChannel);
}

int RunBenchmarks(int argc, char** argv) {
  int result = 1;
  {
    TestService::Options options;
    options.scenario_file = "service/demo_scenario.json";
    const brixo::bench::AppSession session(TestService::Start(options), SignInToDemo);
    service = session.service();
    if (!session.signedIn() || !ShowMainWindow()) {
      fprintf(stderr, "the demo session or its main window failed\n");
    } else {
      result = brixo::bench::RunWithRatios(
          argc, argv,
          {{"2,000 arrivals in the open conversation: longest GUI stall, ms",
            "BM_SwitchAfterBurst/iterations:3", "", 100.0, kStallCounter},
           {"conversation switch after 2,000 arrivals / a switch on the demo team",
            "BM_SwitchAfterBurst/iterations:3", "BM_DemoSwitch/min_time:2.000", 2.0}});
    }
    window.reset();
    service = nullptr;
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  return brixo::bench::AppBenchmarkMain(argc, argv, RunBenchmarks);
}
