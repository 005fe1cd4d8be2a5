#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/ViewController/WindowController.h"
#include "bench/app_support/app_benchmark_main.h"
#include "bench/app_support/app_session.h"
#include "bench/app_support/demo_sign_in.h"
#include "bench/app_support/gui_loop.h"
#include "bench/app_support/paint_watch.h"
#include "bench/app_support/stall_meter.h"
#include "bench/support/bench_ratio.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/Utils/BXCRuntime.h"
#include "core/director/director.h"
#include "core/user/team.h"
#include "core/user/user.h"
#include "core/xmpp/xmpp_client.h"
#include "support/test_service.h"

// The demo team signed in through the sign-in front over a 400 MB cache
// already on disk (and in the page cache): the GUI thread's longest stall
// (the lateness of a 10 ms timer) from the sign-in request, as the sign-in
// screen's Return makes it, to the main window's first paint, beside the
// same sign-in over the small cache the first sign-in left.

namespace {

using brixo::bench::PaintWatch;
using brixo::bench::SignInAsDemoUser;
using brixo::bench::StallMeter;
using brixo::test::TestService;

constexpr int kCacheMegabytes = 400;
constexpr char kStallCounter[] = "stall_ms";
constexpr char kSignInStallCounter[] = "sign_in_stall_ms";
// A whole-file check of the large cache on a loaded machine takes seconds.
constexpr std::chrono::milliseconds kSignInWait{120000};

TestService* service = nullptr;
std::string databasePath;

// The signed-in session's database file.
std::string UserDatabasePath() {
  const brixo::Director* director = brixo::Director::DefaultDirector();
  if (director == nullptr || !director->current_team() || !director->me()) return {};
  return director->data_root() + "/" + director->current_team()->id() + "/" +
         director->me()->uid() + "/Brixo.db";
}

// Grows the file by a table of blobs over a connection of its own: cheap to
// make, and a check of the whole file reads every page of it.
bool GrowTo(const std::string& path, int megabytes) {
  sqlite3* handle = nullptr;
  bool grown = sqlite3_open(path.c_str(), &handle) == SQLITE_OK;
  const std::string fill =
      "CREATE TABLE IF NOT EXISTS ballast(b BLOB);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(megabytes) +
      ") INSERT INTO ballast SELECT zeroblob(1048576) FROM n;"
      "PRAGMA wal_checkpoint(TRUNCATE);";
  grown = grown && sqlite3_exec(handle, fill.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(handle);
  return grown;
}

// As the sign-out does: the next sign-in starts without a session.
void SignOut() {
  BXCDirector::resetDefaultDirector(nullptr);
  brixo::XmppClient::ResetSharedClient(nullptr);
  BXCWaitForBackgroundThreads();
  // Its reports fill a pipe that, full, stops the service answering.
  service->ReadAvailableEvents();
}

// The session signed in meanwhile keeps its connection: the GUI loop runs.
bool GrowInBackground(const std::string& path, int megabytes) {
  std::atomic<int> grown{0};
  std::thread grow([&] { grown = GrowTo(path, megabytes) ? 1 : -1; });
  brixo::bench::RunUntil([&] { return grown != 0; }, kSignInWait);
  grow.join();
  return grown == 1;
}

// The main window as the sign-in opens it, to its first paint.
std::shared_ptr<WindowController> ShowMainWindow() {
  std::shared_ptr<WindowController> window = WindowController::create(
      Storyboard::main().instantiate(QStringLiteral("MainViewController")));
  const PaintWatch watch(*window->window());
  window->showWindow();
  return watch.RunToFirstPaint() ? window : nullptr;
}

// From the sign-in request to the first paint of the main window it opens,
// over the session's cache grown by range(0) MB beforehand. The stall is
// also kept for the sign-in alone, to its success.
void BM_SignIn(benchmark::State& state) {
  if (state.range(0) > 0 && !GrowInBackground(databasePath, static_cast<int>(state.range(0)))) {
    state.SkipWithError("the cache could not be grown");
    return;
  }
  double longest = 0;
  double longestSigningIn = 0;
  for (auto _ : state) {
    std::optional<StallMeter> meter(std::in_place);
    const std::shared_ptr<BXCDirector> director = SignInAsDemoUser(*service, kSignInWait);
    longestSigningIn = std::max(longestSigningIn, meter->LongestMs());
    if (!director) {
      state.SkipWithError("the sign-in failed");
      break;
    }
    std::shared_ptr<WindowController> window = ShowMainWindow();
    longest = std::max(longest, meter->LongestMs());
    meter.reset();
    if (!window) {
      state.SkipWithError("the main window was not painted");
      break;
    }
    state.PauseTiming();
    window.reset();
    WindowController::closeAll();
    SignOut();
    state.ResumeTiming();
  }
  state.counters[kStallCounter] = longest;
  state.counters[kSignInStallCounter] = longestSigningIn;
}
// The cache as the first sign-in left it, then grown to about 400 MB.
BENCHMARK(BM_SignIn)->Arg(0)->Arg(kCacheMegabytes)->Iterations(3)->Unit(benchmark::kMillisecond);

int RunBenchmarks(int argc, char** argv) {
  int result = 1;
  TestService::Options options;
  options.scenario_file = "service/demo_scenario.json";
  const brixo::bench::AppSession session(TestService::Start(options),
                                         [](TestService& demo) { return SignInAsDemoUser(demo); });
  service = session.service();
  databasePath = UserDatabasePath();
  // Fonts and styles load with the first main window, before any measure.
  const bool warm = session.signedIn() && ShowMainWindow() != nullptr;
  WindowController::closeAll();
  if (!warm || databasePath.empty()) {
    fprintf(stderr, "the demo session failed\n");
  } else {
    result = brixo::bench::RunWithRatios(
        argc, argv,
        {{"sign-in over a 400 MB cache: longest GUI stall to the main window, ms",
          "BM_SignIn/400/iterations:3", "BM_SignIn/0/iterations:3", 100.0, kStallCounter,
          brixo::bench::Ratio::kValueBesideBaseline},
         {"sign-in over a 400 MB cache: longest GUI stall to the signed-in session, ms",
          "BM_SignIn/400/iterations:3", "BM_SignIn/0/iterations:3", 100.0, kSignInStallCounter,
          brixo::bench::Ratio::kValueBesideBaseline}});
  }
  service = nullptr;
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  return brixo::bench::AppBenchmarkMain(argc, argv, RunBenchmarks);
}
