#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/kit/HeapLimits.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/sessions/SessionViewController.h"
#include "app/shell/MainViewController.h"
#include "bench/app_support/app_benchmark_main.h"
#include "bench/app_support/app_session.h"
#include "bench/app_support/demo_sign_in.h"
#include "bench/app_support/gui_loop.h"
#include "bench/app_support/paint_watch.h"
#include "bench/support/bench_ratio.h"
#include "cocoa/BXCDirector.h"
#include "core/utils/json.h"
#include "support/test_service.h"

// The demo team grown to 20,000 members, signed in as the sign-in screen
// does, its main window shown and left 10 s after the list showed: what the
// allocator holds (its arenas and mapped blocks, glibc's mallinfo2) against
// what is in use of it.

namespace {

constexpr int kMembers = 20000;
constexpr char kMiscPath[] = "/api/mobile/team/misc";
constexpr char kMegabytesCounter[] = "mb";
constexpr std::chrono::milliseconds kSignInWait{120000};
constexpr std::chrono::seconds kAfterSignIn{10};

using brixo::Json;
using brixo::bench::PaintWatch;
using brixo::test::TestService;

TestService* service = nullptr;

struct Heap {
  double heldMegabytes = -1;
  double inUseMegabytes = -1;
};

Heap HeapNow() {
  const struct mallinfo2 info = mallinfo2();
  constexpr double kMegabyte = 1024.0 * 1024.0;
  return {static_cast<double>(info.arena + info.hblkhd) / kMegabyte,
          static_cast<double>(info.uordblks + info.hblkhd) / kMegabyte};
}

// The demo scenario's team-data answer with `members` more members.
Json GrownMisc(int members) {
  Json body;
  for (const Json& route : service->scenario().value("routes", Json::array())) {
    if (brixo::json::Text(route, "method") == "GET" &&
        brixo::json::Text(route, "path") == kMiscPath)
      body = route.value("body", Json());
  }
  Json& list = body["data"]["members"]["new"];
  for (int i = 0; i < members; ++i) {
    const std::string uid = "m" + std::to_string(100000 + i);
    list.push_back({{"uid", uid},
                    {"name", "member" + uid},
                    {"display_name", "Member " + std::to_string(i)},
                    {"email", uid + "@demo.brixo.test"},
                    {"state", 1},
                    {"status", 1}});
  }
  return body;
}

// Signed in into the grown team, its main window listing it, then left.
Heap SettledHeap() {
  service->Command(
      {{"op", "route"}, {"method", "GET"}, {"path", kMiscPath}, {"body", GrownMisc(kMembers)}});
  const std::shared_ptr<BXCDirector> director =
      brixo::bench::SignInAsDemoUser(*service, kSignInWait);
  if (!director) return {};
  const std::shared_ptr<WindowController> window = WindowController::create(
      Storyboard::main().instantiate(QStringLiteral("MainViewController")));
  const PaintWatch watch(*window->window());
  window->showWindow();
  const auto* main = qobject_cast<const MainViewController*>(window->contentViewController());
  if (!watch.RunToFirstPaint() || !main ||
      !brixo::bench::RunUntil(
          [main] { return main->sessionViewController()->sessionOutlineView().numberOfRows() > 1; },
          kSignInWait)) {
    return {};
  }
  brixo::bench::RunFor(kAfterSignIn);
  const Heap heap = HeapNow();
  WindowController::closeAll();
  return heap;
}

const Heap& Measured() {
  static const Heap heap = SettledHeap();
  return heap;
}

// range(0) 0: the megabytes held, 1: in use, of the one settled session.
void BM_HeapAfterSignIn(benchmark::State& state) {
  const Heap& heap = Measured();
  if (heap.heldMegabytes < 0) {
    state.SkipWithError("the grown team was not listed");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(&heap);
  state.counters[kMegabytesCounter] =
      state.range(0) == 0 ? heap.heldMegabytes : heap.inUseMegabytes;
}
BENCHMARK(BM_HeapAfterSignIn)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

int RunBenchmarks(int argc, char** argv) {
  TestService::Options options;
  options.scenario_file = "service/demo_scenario.json";
  const brixo::bench::AppSession session(TestService::Start(options), [](TestService& demo) {
    return brixo::bench::SignInAsDemoUser(demo);
  });
  service = session.service();
  if (!session.signedIn()) {
    fprintf(stderr, "the demo session failed\n");
    return 1;
  }
  const int result = brixo::bench::RunWithRatios(
      argc, argv,
      {{"20,000 members, 10 s after sign-in: heap held to heap in use (beside: MB in use)",
        "BM_HeapAfterSignIn/0/iterations:1", "BM_HeapAfterSignIn/1/iterations:1", 1.5,
        kMegabytesCounter}});
  service = nullptr;
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  // The heap as the program's main sets it up; BRIXO_BENCH_GLIBC_HEAP=1
  // leaves glibc's own settings, for the comparison.
  const char* const own = getenv("BRIXO_BENCH_GLIBC_HEAP");
  if (own == nullptr || std::string(own) != "1") HeapLimits::apply();
  return brixo::bench::AppBenchmarkMain(argc, argv, RunBenchmarks);
}
