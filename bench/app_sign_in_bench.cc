#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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
#include "bench/app_support/stall_meter.h"
#include "bench/support/bench_ratio.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/Utils/BXCRuntime.h"
#include "core/director/director.h"
#include "core/user/team.h"
#include "core/user/user.h"
#include "core/utils/json.h"
#include "core/xmpp/xmpp_client.h"
#include "support/test_service.h"

// The demo team signed in through the sign-in front over a 400 MB cache
// already on disk (and in the page cache): the GUI thread's longest stall
// (the lateness of a 10 ms timer) from the sign-in request, as the sign-in
// screen's Return makes it, to the main window's first paint, beside the
// same sign-in over the small cache the first sign-in left. The same
// sign-in into a team of 2,000 and of 20,000 members with 300 channels, to
// the list showing them, beside the demo team; and the settled session
// with a large freed heap, beside one without. And the time from the
// sign-in request to the list showing 2,000 conversations, against the demo
// team.

namespace {

using brixo::Json;
using brixo::bench::PaintWatch;
using brixo::bench::SignInAsDemoUser;
using brixo::bench::StallMeter;
using brixo::test::TestService;

constexpr int kCacheMegabytes = 400;
constexpr char kStallCounter[] = "stall_ms";
constexpr char kSignInStallCounter[] = "sign_in_stall_ms";
// A whole-file check of the large cache on a loaded machine takes seconds.
constexpr std::chrono::milliseconds kSignInWait{120000};
constexpr int kTeamChannels = 300;
// Members of each channel but the first, which has everyone.
constexpr int kChannelMembers = 100;
constexpr int kSmallTeam = 2000;
constexpr int kLargeTeam = 20000;
constexpr char kMiscPath[] = "/api/mobile/team/misc";
constexpr int kConversations = 2000;
constexpr int kConversationMembers = 50;
constexpr char kListedCounter[] = "listed_ms";
// The session's end as a quit runs it: its window closed, the session
// released with its database, the threads it left waited for.
constexpr char kEndCounter[] = "end_ms";
constexpr char kChannelsPath[] = "/api/channels";
// What a settled session is left to do: the list's reads, the heap's trim.
constexpr std::chrono::milliseconds kSettle{1500};
constexpr size_t kFreedBlock = 16 * 1024;
constexpr int kLargeFreedHeap = 4000;
// Past the allocator's per-thread cache, so it comes from the heap's top.
constexpr size_t kKeptBlock = 2048;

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

// ---- A team of thousands

std::string MemberID(int i) { return "m" + std::to_string(100000 + i); }

Json Member(int i) {
  const std::string uid = MemberID(i);
  return {{"uid", uid},
          {"name", "member" + uid},
          {"display_name", "Member " + std::to_string(i)},
          {"email", uid + "@demo.brixo.test"},
          {"state", 1},
          {"status", 1}};
}

// Channel 0 holds the whole team; each other one a hundred members of it.
Json TeamChannels(int members) {
  Json channels = Json::array();
  for (int c = 0; c < kTeamChannels; ++c) {
    Json list = Json::array({{{"uid", "u1"}, {"display_name", "Alice Demo"}}});
    const int count = c == 0 ? members : std::min(members, kChannelMembers);
    for (int i = 0; i < count; ++i) {
      const int member = (c * kChannelMembers + i) % members;
      list.push_back(
          {{"uid", MemberID(member)}, {"display_name", "Member " + std::to_string(member)}});
    }
    channels.push_back({{"_id", "tc" + std::to_string(c)},
                        {"name", "team-channel-" + std::to_string(c)},
                        {"joined", 1},
                        {"visibility", 1},
                        {"created_by", {{"uid", "u1"}}},
                        {"created_at", 1700000000 + c},
                        {"members", std::move(list)}});
  }
  return channels;
}

Json TeamMisc(int members, const Json& channels) {
  Json list = Json::array();
  for (int i = 0; i < members; ++i) list.push_back(Member(i));
  return {{"code", 200},
          {"data",
           {{"permission", 16386},
            {"timestamp", 1700006000},
            {"members",
             {{"new", std::move(list)}, {"updated", Json::array()}, {"deleted", Json::array()}}},
            {"services", Json::array()},
            {"channels", channels},
            {"sessions", Json::array()},
            {"messages", Json::array()},
            {"unread", Json::array()}}}};
}

// The demo scenario's answer to GET `path`.
Json DemoBody(const std::string& path) {
  for (const Json& route : service->scenario().value("routes", Json::array())) {
    if (brixo::json::Text(route, "method") == "GET" && brixo::json::Text(route, "path") == path)
      return route.value("body", Json());
  }
  return Json();
}

void Answer(const std::string& path, Json body) {
  service->Command({{"op", "route"}, {"method", "GET"}, {"path", path}, {"body", std::move(body)}});
}

// The team of `members` (0: the demo team) at sign-in and in the list's listing.
void ServeTeam(int members) {
  if (members == 0) {
    Answer(kMiscPath, DemoBody(kMiscPath));
    Answer(kChannelsPath, DemoBody(kChannelsPath));
    return;
  }
  const Json channels = TeamChannels(members);
  Answer(kMiscPath, TeamMisc(members, channels));
  Answer(kChannelsPath, {{"code", 200}, {"data", channels}});
}

int ListRows(const WindowController& window) {
  const auto* main = qobject_cast<const MainViewController*>(window.contentViewController());
  return main ? main->sessionViewController()->sessionOutlineView().numberOfRows() : 0;
}

// Shows the main window of `director` and lets `settle` run on it, then
// closes it and signs out: the longest stall `meter` saw until then goes
// into `longest`. False when a step failed.
bool ShowAndSettle(const std::shared_ptr<BXCDirector>& director,
                   const std::function<bool(const WindowController&)>& settle,
                   const StallMeter& meter, double* longest, double* longestEnd = nullptr) {
  std::shared_ptr<WindowController> window = director ? ShowMainWindow() : nullptr;
  const bool settled = window && settle(*window);
  *longest = std::max(*longest, meter.LongestMs());
  const auto ending = std::chrono::steady_clock::now();
  window.reset();
  WindowController::closeAll();
  SignOut();
  const std::chrono::duration<double, std::milli> end = std::chrono::steady_clock::now() - ending;
  if (longestEnd != nullptr) *longestEnd = std::max(*longestEnd, end.count());
  return settled;
}

// From the sign-in request to the list showing the team's channels and the
// session settled, into a team of range(0) members (0: the demo team).
void BM_SignInTeam(benchmark::State& state) {
  const int members = static_cast<int>(state.range(0));
  ServeTeam(members);
  const int channels = members == 0 ? 1 : kTeamChannels;
  const auto listed = [channels](const WindowController& window) {
    if (!brixo::bench::RunUntil([&] { return ListRows(window) > channels; }, kSignInWait)) {
      return false;
    }
    brixo::bench::RunFor(kSettle);
    return true;
  };
  double longest = 0;
  double longestEnd = 0;
  for (auto _ : state) {
    const StallMeter meter;
    if (!ShowAndSettle(SignInAsDemoUser(*service, kSignInWait), listed, meter, &longest,
                       &longestEnd)) {
      state.SkipWithError("the team was not listed");
      break;
    }
  }
  ServeTeam(0);
  state.counters[kStallCounter] = longest;
  state.counters[kEndCounter] = longestEnd;
}
BENCHMARK(BM_SignInTeam)
    ->Arg(0)
    ->Arg(kSmallTeam)
    ->Arg(kLargeTeam)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// ---- Two thousand conversations

// `count` joined channels of three members each, at sign-in and in the list's
// listing (0: the demo team).
void ServeConversations(int count) {
  if (count == 0) return ServeTeam(0);
  Json channels = Json::array();
  for (int c = 0; c < count; ++c) {
    Json list = Json::array({{{"uid", "u1"}, {"display_name", "Alice Demo"}}});
    for (int i = 0; i < 2; ++i) {
      const int member = (c + i) % kConversationMembers;
      list.push_back(
          {{"uid", MemberID(member)}, {"display_name", "Member " + std::to_string(member)}});
    }
    channels.push_back({{"_id", "cv" + std::to_string(c)},
                        {"name", "conversation-" + std::to_string(c)},
                        {"joined", 1},
                        {"visibility", 1},
                        {"created_by", {{"uid", "u1"}}},
                        {"created_at", 1700000000 + c},
                        {"members", std::move(list)}});
  }
  Answer(kMiscPath, TeamMisc(kConversationMembers, channels));
  Answer(kChannelsPath, {{"code", 200}, {"data", channels}});
}

// From the sign-in request, as Return makes it, to the main window's list
// showing range(0) conversations (0: the demo team), in wall time.
void BM_SignInConversations(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  ServeConversations(count);
  const int rows = count == 0 ? 1 : count;
  double slowest = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const StallMeter meter;
    double ignored = 0;
    const auto listed = [&](const WindowController& window) {
      if (!brixo::bench::RunUntil([&] { return ListRows(window) > rows; }, kSignInWait)) {
        return false;
      }
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      slowest = std::max(slowest, took.count());
      return true;
    };
    if (!ShowAndSettle(SignInAsDemoUser(*service, kSignInWait), listed, meter, &ignored)) {
      state.SkipWithError("the conversations were not listed");
      break;
    }
  }
  ServeTeam(0);
  state.counters[kListedCounter] = slowest;
}
BENCHMARK(BM_SignInConversations)
    ->Arg(0)
    ->Arg(kConversations)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// ---- The settled session's heap

// range(0) blocks of 16 KiB freed on the GUI thread, each kept apart from
// the next by a small block still in use, so that they stay holes in the
// heap; the small ones are freed at the end.
class FreedHeap {
 public:
  explicit FreedHeap(int blocks) {
    std::vector<std::unique_ptr<char[]>> large;
    for (int i = 0; i < blocks; ++i) {
      large.push_back(std::make_unique<char[]>(kFreedBlock));
      benchmark::DoNotOptimize(large.back().get());
      kept_.push_back(std::make_unique<char[]>(kKeptBlock));
    }
  }

 private:
  std::vector<std::unique_ptr<char[]>> kept_;
};

// The demo session signed in with range(0) blocks freed on the heap, its main
// window shown and left to settle: the GUI thread's longest stall.
void BM_SettledHeap(benchmark::State& state) {
  const auto settled = [](const WindowController&) {
    brixo::bench::RunFor(kSettle);
    return true;
  };
  double longest = 0;
  for (auto _ : state) {
    const std::shared_ptr<BXCDirector> director = SignInAsDemoUser(*service, kSignInWait);
    const FreedHeap freed(static_cast<int>(state.range(0)));
    const StallMeter meter;
    if (!ShowAndSettle(director, settled, meter, &longest)) {
      state.SkipWithError("the main window was not painted");
      break;
    }
  }
  state.counters[kStallCounter] = longest;
}
BENCHMARK(BM_SettledHeap)
    ->Arg(0)
    ->Arg(kLargeFreedHeap)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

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
  // Left on, the warm-up session would store what the first measured
  // sign-in is served, on the same file, while it is measured.
  SignOut();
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
          brixo::bench::Ratio::kValueBesideBaseline},
         {"sign-in into 2,000 members and 300 channels: longest GUI stall to the list, ms",
          "BM_SignInTeam/2000/iterations:2", "BM_SignInTeam/0/iterations:2", 100.0, kStallCounter,
          brixo::bench::Ratio::kValueBesideBaseline},
         {"end of a settled session of 2,000 members and 300 channels, as a quit runs it, ms",
          "BM_SignInTeam/2000/iterations:2", "BM_SignInTeam/0/iterations:2", 100.0, kEndCounter,
          brixo::bench::Ratio::kValueBesideBaseline},
         {"sign-in into 20,000 members and 300 channels: longest GUI stall to the list, ms",
          "BM_SignInTeam/20000/iterations:2", "BM_SignInTeam/0/iterations:2", 100.0, kStallCounter,
          brixo::bench::Ratio::kValueBesideBaseline},
         {"sign-in with 2,000 conversations to the list showing them, against the demo team",
          "BM_SignInConversations/2000/iterations:3", "BM_SignInConversations/0/iterations:3", 1.5,
          kListedCounter, brixo::bench::Ratio::kRatio},
         {"settled session with 64 MB freed on the heap: longest GUI stall, ms",
          "BM_SettledHeap/4000/iterations:2", "BM_SettledHeap/0/iterations:2", 100.0, kStallCounter,
          brixo::bench::Ratio::kValueBesideBaseline}});
  }
  service = nullptr;
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  return brixo::bench::AppBenchmarkMain(argc, argv, RunBenchmarks);
}
