#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/channels/ChannelMembersViewController.h"
#include "app/chat/ChatViewController.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/kit/Views/BXKSearchField.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/sessions/SessionItem.h"
#include "app/sessions/SessionSearchCellView.h"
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
#include "cocoa/BXCChannel.h"
#include "cocoa/BXCChannelManager.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/BXCIM.h"
#include "cocoa/BXCIMManager.h"
#include "cocoa/BXCUser.h"
#include "cocoa/BXCUserManager.h"
#include "core/utils/json.h"
#include "core/utils/service_config.h"
#include "support/test_service.h"

// The demo team's main window, offscreen, grown in its cache: a keystroke in
// the conversation list's search with 2,000 and 20,000 members and 300
// channels against the demo team alone; and a member, a channel and a direct
// message named by 20,000 regional indicators, when the main window opens
// (as signing in opens it) and when one message of that member arrives in
// the open conversation and the user switches to another, against the same
// with a plain name; and a channel's member list of 2,000 and 20,000 members
// opened, wheeled and taken to its end, against one of the demo team's size.
// Each the GUI thread's longest stall (the lateness of a 10 ms timer).

namespace {

using brixo::Json;
using brixo::bench::PaintWatch;
using brixo::bench::RunFor;
using brixo::bench::RunUntil;
using brixo::bench::StallMeter;
using brixo::test::TestService;

constexpr int kChannels = 300;
constexpr int kFlags = 20000;
constexpr char kStallCounter[] = "stall_ms";
// "general", open first, and "random" of the demo team.
constexpr char kOpenChannel[] = "c1";
constexpr char kOtherChannel[] = "c2";
constexpr char kNamedUID[] = "u900";
constexpr char kNamedChannel[] = "c900";
constexpr char kNamedIM[] = "i900";
constexpr char kMembersChannel[] = "cmembers";
// A channel of the demo team's size.
constexpr int kDemoMembers = 6;
constexpr int kWheelSteps = 20;
constexpr std::chrono::milliseconds kWheelGap{20};
// Long enough for a read of the cache and the work it starts to land.
constexpr std::chrono::milliseconds kSettle{300};
constexpr std::chrono::milliseconds kReadWait{60000};

TestService* service = nullptr;
std::shared_ptr<WindowController> window;
int membersCached = 0;
int arrivals = 0;

MainViewController& Main() {
  return *qobject_cast<MainViewController*>(window->contentViewController());
}

SessionViewController& List() { return *Main().sessionViewController(); }

ChatViewController& Chat() { return *Main().chatViewController(); }

std::string Flags() {
  return QString::fromStdU32String(std::u32string(kFlags, U'\U0001F1E9')).toStdString();
}

// ---- The cache

void CacheMembers(int count) {
  BXCUserManager::Users users;
  for (int i = membersCached; i < count; ++i) {
    const std::string uid = "m" + std::to_string(100000 + i);
    users.push_back(BXCUser::createWithUserID(uid, "member" + std::to_string(i),
                                              "Member " + std::to_string(i), uid + "@brixo.test",
                                              "", 1, 1, "", "", ""));
  }
  BXCUserManager::defaultManager()->saveUserListToCache(users);
  membersCached = std::max(membersCached, count);
}

// The server's listings replace the cached channels and sessions: they are
// put back before each measure.
void CacheChannels(int count) {
  const BXCChannelManager& channels = *BXCChannelManager::defaultManager();
  for (int i = 0; i < count; ++i) {
    channels.saveChannelToCache(*BXCChannel::createWithChannelID("cb" + std::to_string(i),
                                                                 "project-" + std::to_string(i), 0,
                                                                 "u1", true, true, false, false));
  }
}

// A member, a channel and a direct message with that member, all named
// `name`.
void CacheNamed(const std::string& name) {
  const auto member =
      BXCUser::createWithUserID(kNamedUID, "named", name, "named@brixo.test", "", 1, 1, "", "", "");
  BXCUserManager::defaultManager()->saveUserListToCache({member});
  BXCUserManager::defaultManager()->updateUserInCache(*member);
  const auto channel =
      BXCChannel::createWithChannelID(kNamedChannel, name, 0, "u1", true, true, false, false);
  BXCChannelManager::defaultManager()->saveChannelToCache(*channel);
  BXCChannelManager::defaultManager()->updateChannelInCache(*channel);
  BXCIMManager::defaultManager()->saveIMToCache(
      *BXCIM::createWithIMID(kNamedIM, "u1", kNamedUID, false));
}

// ---- The window

bool Open(const std::string& conversation) {
  return brixo::bench::OpenConversation(Main(), conversation);
}

// The main window the way signing in opens it, run to its first paint and
// the list's first read; the server's listings come after.
bool ShowMainWindow() {
  window = WindowController::create(
      Storyboard::main().instantiate(QStringLiteral("MainViewController")));
  const PaintWatch watch(*window->window());
  window->showWindow();
  if (!watch.RunToFirstPaint()) return false;
  RunFor(kSettle);
  return Open(kOpenChannel);
}

void CloseMainWindow() {
  window.reset();
  WindowController::closeAll();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QLineEdit* SearchField() {
  auto* const row =
      dynamic_cast<SessionSearchCellView*>(List().sessionOutlineView().rowViewAtRow(0, true));
  return row && row->searchField() ? &row->searchField()->searchTextField() : nullptr;
}

// One key as the keyboard types it into the search field.
bool Type(int key, const QString& text) {
  QLineEdit* const field = SearchField();
  if (!field) return false;
  field->setFocus(Qt::OtherFocusReason);
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(field, &press);
  QApplication::sendEvent(field, &release);
  return true;
}

// The list shows a read that found `rows` rows at least.
bool ListShows(int rows) {
  return RunUntil([rows] { return List().sessionOutlineView().numberOfRows() >= rows; }, kReadWait);
}

// ---- Benchmarks

// One keystroke narrowing the list and the one taking it back, with
// range(0) members and, beyond the demo team, 300 channels.
void BM_SearchKeystroke(benchmark::State& state) {
  const int members = static_cast<int>(state.range(0));
  CacheMembers(members);
  CacheChannels(members > 0 ? kChannels : 0);
  List().reloadSessions();
  if (!ListShows(members > 0 ? kChannels : 2)) {
    state.SkipWithError("the list did not show the channels");
    return;
  }
  RunFor(kSettle);
  double longest = 0;
  for (auto _ : state) {
    std::optional<StallMeter> meter(std::in_place);
    const int before = List().sessionOutlineView().numberOfRows();
    if (!Type(Qt::Key_J, QStringLiteral("j")) ||
        !RunUntil([before] { return List().sessionOutlineView().numberOfRows() < before; },
                  kReadWait)) {
      state.SkipWithError("the search did not narrow the list");
      break;
    }
    RunFor(kSettle);
    if (!Type(Qt::Key_Backspace, QString()) || !ListShows(before)) {
      state.SkipWithError("the search was not taken back");
      break;
    }
    RunFor(kSettle);
    longest = std::max(longest, meter->LongestMs());
  }
  state.counters[kStallCounter] = longest;
}
BENCHMARK(BM_SearchKeystroke)
    ->Arg(0)
    ->Arg(2000)
    ->Arg(20000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// A channel whose members are the first `count` cached members.
void CacheChannelOfMembers(int count) {
  BXCChannel::Users members;
  for (int i = 0; i < count; ++i) {
    const std::string uid = "m" + std::to_string(100000 + i);
    members.push_back(BXCUser::createWithUserID(uid, "member" + std::to_string(i),
                                                "Member " + std::to_string(i), uid + "@brixo.test",
                                                "", 1, 1, "", "", ""));
  }
  const auto channel = BXCChannel::createWithChannelID(kMembersChannel, "members", 0, "u1", true,
                                                       true, false, false);
  channel->setMembers(std::move(members));
  BXCChannelManager::defaultManager()->saveChannelToCache(*channel);
}

void Wheel(QWidget& target, int steps) {
  for (int step = 0; step < steps; ++step) {
    const QPointF at(target.width() / 2.0, target.height() / 2.0);
    QWheelEvent wheel(at, target.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&target, &wheel);
    RunFor(kWheelGap);
  }
}

// The member list of a channel of range(0) members (the demo team's size
// for 0) opened in a panel of its own, wheeled and taken to its last row.
void BM_MemberListToEnd(benchmark::State& state) {
  const int members = state.range(0) > 0 ? static_cast<int>(state.range(0)) : kDemoMembers;
  CacheMembers(members);
  CacheChannelOfMembers(members);
  double longest = 0;
  for (auto _ : state) {
    std::optional<StallMeter> meter(std::in_place);
    std::unique_ptr<ViewController> made =
        Storyboard::main().instantiate(QStringLiteral("ChannelMembersViewController"));
    auto* const screen = qobject_cast<ChannelMembersViewController*>(made.get());
    if (!screen) {
      state.SkipWithError("no member list");
      break;
    }
    screen->channelID = QString::fromLatin1(kMembersChannel);
    QWidget* const view = screen->view();
    view->resize(330, 560);
    view->show();
    BXKTableView& table = *view->findChild<BXKTableView*>();
    if (!RunUntil([&] { return table.numberOfRows() == members + 1; }, kReadWait)) {
      state.SkipWithError("the members did not come");
      break;
    }
    RunFor(kSettle);
    Wheel(*table.viewport(), kWheelSteps);
    table.scrollToEnd();
    RunFor(kSettle);
    longest = std::max(longest, meter->LongestMs());
    made.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.counters[kStallCounter] = longest;
}
BENCHMARK(BM_MemberListToEnd)
    ->Arg(0)
    ->Arg(2000)
    ->Arg(20000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The main window opened over a member, a channel and a direct message named
// by 20,000 regional indicators (range(0) 1) or a plain name (0).
void BM_MainWindowWithName(benchmark::State& state) {
  double longest = 0;
  for (auto _ : state) {
    CloseMainWindow();
    CacheNamed(state.range(0) == 1 ? Flags() : std::string("Named Member"));
    std::optional<StallMeter> meter(std::in_place);
    if (!ShowMainWindow()) {
      state.SkipWithError("the main window was not painted");
      break;
    }
    RunFor(kSettle);
    longest = std::max(longest, meter->LongestMs());
  }
  state.counters[kStallCounter] = longest;
}
BENCHMARK(BM_MainWindowWithName)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

std::string MessageFromNamed() {
  const std::string id = "named-" + std::to_string(++arrivals);
  return std::string("<message type='groupchat' id='") + id + "' from='" + kOpenChannel +
         "@channel." + service->domain() + "/" + kNamedUID + "' to='u1@" + service->domain() +
         "'><body>Hello from the named member</body><bx_tt>1</bx_tt><bx_sid/><bx_type>1</"
         "bx_type><bx_ft>1</bx_ft><tstamp>" +
         std::to_string(1800000000 + arrivals) + ".000</tstamp></message>";
}

// One message of the named member arriving in the open conversation, then a
// switch to another conversation and back.
void BM_ArrivalFromName(benchmark::State& state) {
  CacheNamed(state.range(0) == 1 ? Flags() : std::string("Named Member"));
  double longest = 0;
  for (auto _ : state) {
    if (!Open(kOpenChannel)) {
      state.SkipWithError("the open conversation was not painted");
      break;
    }
    RunFor(kSettle);
    const size_t before = Chat().chatDatas().size();
    std::optional<StallMeter> meter(std::in_place);
    const Json ack = service->Command({{"op", "send"}, {"to", "u1"}, {"xml", MessageFromNamed()}});
    const bool arrived = brixo::json::Int32(ack, "count") >= 1 &&
                         RunUntil([before] { return Chat().chatDatas().size() > before; });
    RunFor(kSettle);
    const bool switched = arrived && Open(kOtherChannel) && Open(kOpenChannel);
    longest = std::max(longest, meter->LongestMs());
    if (!switched) {
      state.SkipWithError("the message did not arrive or the switch was not painted");
      break;
    }
  }
  state.counters[kStallCounter] = longest;
}
BENCHMARK(BM_ArrivalFromName)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

// The demo team of scripts/run, signed in as its printed user, with avatars
// from the static host that the script sets.
std::shared_ptr<BXCDirector> SignInToDemo(TestService& demo) {
  brixo::ServiceConfig config = *demo.Config();
  config.Set("object_storage_url", "https://static." + demo.domain(), "names bench");
  brixo::ServiceConfig::Install(std::make_shared<const brixo::ServiceConfig>(std::move(config)));
  return brixo::bench::SignInAsDemoUser(demo);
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
      using brixo::bench::Ratio;
      const std::string keystroke = "BM_SearchKeystroke/0/iterations:5";
      result = brixo::bench::RunWithRatios(
          argc, argv,
          {{"search keystroke, 2,000 members and 300 channels: longest GUI stall, ms",
            "BM_SearchKeystroke/2000/iterations:5", keystroke, 16.0, kStallCounter,
            Ratio::kValueBesideBaseline},
           {"search keystroke, 20,000 members and 300 channels: longest GUI stall, ms",
            "BM_SearchKeystroke/20000/iterations:5", keystroke, 16.0, kStallCounter,
            Ratio::kValueBesideBaseline},
           {"member list opened, wheeled and taken to its end, 2,000 members: longest GUI stall, "
            "ms",
            "BM_MemberListToEnd/2000/iterations:3", "BM_MemberListToEnd/0/iterations:3", 100.0,
            kStallCounter, Ratio::kValueBesideBaseline},
           {"member list opened, wheeled and taken to its end, 20,000 members: longest GUI stall, "
            "ms",
            "BM_MemberListToEnd/20000/iterations:3", "BM_MemberListToEnd/0/iterations:3", 100.0,
            kStallCounter, Ratio::kValueBesideBaseline},
           {"a name of 20,000 regional indicators at sign-in: longest GUI stall, ms",
            "BM_MainWindowWithName/1/iterations:3", "BM_MainWindowWithName/0/iterations:3", 100.0,
            kStallCounter, Ratio::kValueBesideBaseline},
           {"a name of 20,000 regional indicators on arrival: longest GUI stall, ms",
            "BM_ArrivalFromName/1/iterations:3", "BM_ArrivalFromName/0/iterations:3", 100.0,
            kStallCounter, Ratio::kValueBesideBaseline}});
    }
    CloseMainWindow();
    service = nullptr;
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  return brixo::bench::AppBenchmarkMain(argc, argv, RunBenchmarks);
}
