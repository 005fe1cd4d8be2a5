/*
 * Runs in one of two roles, picked in main by the first argument. Normally it signs in a session
 * against a local test service, fills the caches, checks that a first window opens the filled
 * chat, and then times the benchmarks and hands pairs of their names to RunWithRatios. The memory
 * benchmarks start this same executable again with a flag, and that child shows one window and
 * prints its resident size for the parent to read. The product and the bare window draw on the
 * same conversation table and message generators, so they show the same data. The global service
 * pointer and the running count of channel listings link window creation to CloseWindows, which
 * waits for those listings before it closes anything.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/chat/ChatViewController.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/WindowManager.h"
#include "app/sessions/SessionItem.h"
#include "app/sessions/SessionViewController.h"
#include "app/shell/MainViewController.h"
#include "bench/app_support/app_benchmark_main.h"
#include "bench/app_support/app_session.h"
#include "bench/app_support/gui_loop.h"
#include "bench/app_support/paint_watch.h"
#include "bench/app_support/resident_memory.h"
#include "bench/app_support/signed_in_session.h"
#include "bench/support/bench_ratio.h"
#include "cocoa/BXCChannelManager.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/BXCIMManager.h"
#include "cocoa/BXCUser.h"
#include "cocoa/BXCUserManager.h"
#include "core/chat/chat_manager.h"
#include "core/chat/message.h"
#include "core/director/director.h"
#include "support/test_environment.h"
#include "support/test_service.h"

// The main window against a bare Qt window of the same widgets, offscreen:
// built to its first paint, its resident memory, and opening a long
// conversation against a short one.

namespace {

using brixo::Json;
using brixo::bench::MakeApplication;
using brixo::bench::PaintWatch;
using brixo::bench::ResidentKilobytes;
using brixo::bench::RunFor;
using brixo::bench::RunUntil;
using brixo::test::TestService;

// These sizes shape both windows. Team puts the channels first, then direct messages, then groups,
// and other code indexes into it by that order. kDirectMessages is also the number of members put
// in the user cache.
constexpr int kChannels = 120;
constexpr int kStarredChannels = 10;
constexpr int kDirectMessages = 60;
constexpr int kGroups = 20;
constexpr int kOpenChatMessages = 50;
// This and kShortConversation serve three times: as the number of messages cached, as the argument
// of BM_OpenConversation, and as part of the benchmark names that RunBenchmarks looks up.
constexpr int kLongConversation = 10000;
constexpr int kShortConversation = 100;
constexpr int kTypeChannel = 1;
constexpr int kTypeIM = 2;
// The list's row heights and the panes' widths, as the main window has them.
constexpr int kSearchRowHeight = 28;
constexpr int kHeaderRowHeight = 63;
constexpr int kSessionRowHeight = 36;
constexpr int kTabBarWidth = 70;
constexpr int kSessionListWidth = 250;
constexpr int kAvatarSide = 36;
constexpr double kFirstMessageTime = 1767225600.0;
constexpr double kMessageInterval = 600.0;
constexpr std::chrono::milliseconds kWait{10000};
// A fixed 100 ms of running the event loop, for follow-up work that has no condition to wait on.
constexpr std::chrono::milliseconds kSettle{100};
constexpr char kResidentFlag[] = "--resident-of=";
constexpr char kResidentCounter[] = "resident_mb";
// Used both as the route's path and as the target matched in the service's events. If the two
// differed, ChannelListings would stay at 0 and CloseWindows would wait in vain.
constexpr char kChannelListing[] = "/api/channels?filter=all";
// The suffix the benchmark library adds to the name of a benchmark registered with MinTime(2.0).
// Change both together, or the names in RunBenchmarks no longer match.
constexpr char kMinTime[] = "/min_time:2.000";
const QSize kWindowSize(960, 640);

// The local test service of this process, started by main.
TestService* service = nullptr;
// Channel listings asked for so far: the cache's and one by each main window.
int listingsAsked = 0;

// One row of the session list. A direct message has an empty name, and its title is made from
// peer; the other kinds leave peer empty.
struct Conversation {
  std::string id;
  std::string name;
  int type = kTypeChannel;
  bool isPublic = true;
  bool starred = false;
  // The other member of a direct message.
  std::string peer;
};

// Pads to three digits by adding 1000 and dropping the leading digit: 7 becomes 1007, then "007",
// so prefix "c" gives "c007". This holds for 0 to 999; 1000 would give "000" again and clash with
// the first id.
std::string Numbered(const std::string& prefix, int i) {
  const std::string digits = std::to_string(1000 + i).substr(1);
  return prefix + digits;
}

// 200 conversations: channels (some starred), direct messages and groups.
const std::vector<Conversation>& Team() {
  // Built once on first use and never changed, so the references to ids handed out below stay
  // valid for the rest of the process.
  static const std::vector<Conversation> team = [] {
    std::vector<Conversation> made;
    for (int i = 0; i < kChannels; ++i) {
      // The first ten channels, c000 to c009, are the starred ones.
      made.push_back({Numbered("c", i), Numbered("channel-", i), kTypeChannel, true,
                      i < kStarredChannels, ""});
    }
    for (int i = 0; i < kDirectMessages; ++i) {
      // The peer has the same number as the conversation: d007 is with u007, who is among the
      // cached members.
      made.push_back({Numbered("d", i), "", kTypeIM, false, false, Numbered("u", i)});
    }
    // A group is a channel with isPublic false, so it shares kTypeChannel, and only the flag tells
    // the two apart.
    for (int i = 0; i < kGroups; ++i) {
      made.push_back({Numbered("g", i), Numbered("group-", i), kTypeChannel, false, false, ""});
    }
    return made;
  }();
  return team;
}

// The conversation the list opens first, and the two the last benchmark opens.
const std::string& OpenChatID() { return Team().front().id; }
// The last two channels, c118 and c119. The index is right only while channels come first in Team.
const std::string& LongConversationID() { return Team()[kChannels - 2].id; }
const std::string& ShortConversationID() { return Team()[kChannels - 1].id; }

// Drops the one-letter prefix, so "u007" gives "Member 007". The uid must not be empty, since
// substr(1) would throw.
std::string DisplayName(const std::string& uid) { return "Member " + uid.substr(1); }

// Lists channels and groups together, 140 entries, with visibility 1 for public and 2 for private.
Json ChannelListing() {
  Json channels = Json::array();
  for (const Conversation& item : Team()) {
    if (item.type != kTypeChannel) continue;
    channels.push_back({{"_id", item.id},
                        {"name", item.name},
                        {"desc", "what " + item.name + " is about"},
                        {"visibility", item.isPublic ? 1 : 2},
                        {"joined", 1},
                        {"disabled", 0},
                        {"starred", item.starred ? 1 : 0},
                        {"created_by", {{"uid", "u1"}}}});
  }
  return channels;
}

// The 60 direct messages. An entry carries only the peer's uid, not a display name.
Json SessionListing() {
  Json sessions = Json::array();
  for (const Conversation& item : Team()) {
    if (item.type != kTypeIM) continue;
    sessions.push_back(
        {{"_id", item.id}, {"to", {{"uid", item.peer}}}, {"created_by", "u1"}, {"starred", 0}});
  }
  return sessions;
}

Json Scenario() {
  Json scenario = TestService::BasicScenario();
  // Assigning here replaces any routes the basic scenario had; its other keys are kept.
  scenario["routes"] = Json::array({{{"method", "GET"},
                                     {"path", "/api/sessions"},
                                     {"body", {{"code", 200}, {"data", SessionListing()}}}},
                                    {{"method", "GET"},
                                     {"path", kChannelListing},
                                     {"body", {{"code", 200}, {"data", ChannelListing()}}}}});
  return scenario;
}

// The number appears twice, so no two messages of a conversation have the same text. The asterisks
// and the link give a Markdown renderer something to do, while the bare window's label shows them
// as typed.
std::string MessageText(int i) {
  return "Message " + std::to_string(i) +
         " about the *release* plan, notes at https://example.test/n/" + std::to_string(i);
}

double MessageTime(int i) { return kFirstMessageTime + kMessageInterval * i; }

// Eight senders take turns, u000 to u007, so message 9 comes from u001. All of them are among the
// cached members.
std::string Sender(int i) { return Numbered("u", i % 8); }

// ---- The product: the main window of a signed-in session.

using brixo::bench::SignInU1;

// Builds messages oldest first, each 600 seconds after the one before. Ids are the channel id plus
// the index, such as "c118-9999", and so stay unique across the three cached conversations.
brixo::ChatManager::Messages MakeMessages(const std::string& channelID, int count) {
  brixo::ChatManager::Messages messages;
  for (int i = 0; i < count; ++i) {
    auto message = std::make_unique<brixo::Message>();
    message->messageID = channelID + "-" + std::to_string(i);
    message->toType = brixo::ChannelType::kChannel;
    message->channelID = channelID;
    message->toID = channelID;
    message->fromID = Sender(i);
    message->uid = Sender(i);
    message->text = MessageText(i);
    message->preview = message->text;
    message->contentType = brixo::ContentType::kText;
    message->fromType = brixo::FromType::kUser;
    message->enableMarkdown = true;
    message->createdAt = static_cast<long>(MessageTime(i));
    messages.push_back(std::move(message));
  }
  return messages;
}

// The warm cache: members, then the conversations as the list's own
// listings store them, then the messages.
bool FillCaches() {
  BXCUserManager::Users users;
  for (int i = 0; i < kDirectMessages; ++i) {
    const std::string uid = Numbered("u", i);
    users.push_back(BXCUser::createWithUserID(uid, "member" + uid.substr(1), DisplayName(uid),
                                              uid + "@brixo.test", "", 1, 1, "", "", ""));
  }
  BXCUserManager::defaultManager()->saveUserListToCache(users);
  // Counts the two answers: 2 means both listings arrived, and a failure sets -1. Only exactly 2
  // lets the function go on, so a failure or an unfinished wait returns false before any messages
  // are stored.
  int listed = 0;
  const auto failed = [&listed](const BXCError&) { listed = -1; };
  BXCIMManager::defaultManager()->listIM([&listed](const auto&) { ++listed; }, failed);
  BXCChannelManager::defaultManager()->listAllChannels([&listed](const auto&) { ++listed; },
                                                       failed);
  // Accounts for the request just made by listAllChannels. Without it CloseWindows would stop
  // waiting one listing too early for every later window.
  ++listingsAsked;
  if (!RunUntil([&listed] { return listed == 2 || listed < 0; }) || listed != 2) return false;
  const brixo::ChatManager& chat = *brixo::Director::DefaultDirector()->chat_manager();
  chat.SaveMessagesToCache(MakeMessages(OpenChatID(), kOpenChatMessages), 1);
  chat.SaveMessagesToCache(MakeMessages(LongConversationID(), kLongConversation), 1);
  chat.SaveMessagesToCache(MakeMessages(ShortConversationID(), kShortConversation), 1);
  return true;
}

// Counts the matching requests in the service's whole event log. That is a running total since the
// service started, so it can be compared directly with listingsAsked.
int ChannelListings() {
  int count = 0;
  for (const Json& event : service->Events()) {
    if (brixo::json::Text(event, "event") == "request" &&
        brixo::json::Text(event, "target") == kChannelListing) {
      ++count;
    }
  }
  return count;
}

// The main window the way signing in opens it, run to its first paint.
std::shared_ptr<WindowController> ShowMainWindow() {
  auto window = WindowController::create(
      Storyboard::main().instantiate(QStringLiteral("MainViewController")));
  // Counted before the paint is known to succeed, so CloseWindows also waits for the listing of a
  // window that failed to paint.
  ++listingsAsked;
  // The watch must exist before the window is shown, or the first paint could pass unseen.
  const PaintWatch watch(*window->window());
  window->showWindow();
  if (!watch.RunToFirstPaint()) return nullptr;
  return window;
}

// The cast's result is dereferenced unchecked, so pass only a window whose content is a
// MainViewController, as ShowMainWindow makes it.
MainViewController& MainOf(const WindowController& window) {
  return *qobject_cast<MainViewController*>(window.contentViewController());
}

// Closes every window once the lists' listings were answered, and lets what
// they started end.
void CloseWindows() {
  // After FillCaches and one window listingsAsked is 2, so this waits until the log holds two
  // listings. The result is ignored, and the windows are closed even if the count was not reached.
  // Callers drop their own pointer to the window first.
  RunUntil([] { return ChannelListings() >= listingsAsked; });
  RunFor(kSettle);
  WindowManager::sharedManager().setDefaultWindow(nullptr);
  WindowController::closeAll();
  RunFor(kSettle);
}

// ---- The baseline: plain Qt widgets of the same sizes and texts.

// A layout owned by `widget`.
template <typename Layout>
Layout& LayoutOf(QWidget& widget) {
  // Constructing the layout with the widget installs it there and makes the widget its owner, so
  // release() hands over rather than leaks.
  return *std::make_unique<Layout>(&widget).release();
}

// A layout nested in `parent`, which owns it.
template <typename Layout>
Layout& AddLayout(QBoxLayout& parent, int stretch = 0) {
  // The parent should already sit on a widget, so that widgets added to the nested layout later
  // find that widget as their parent.
  auto layout = std::make_unique<Layout>();
  parent.addLayout(layout.get(), stretch);
  return *layout.release();
}

// The returned pointer is borrowed: the widget that carries the layout owns the label. A height of
// 0 leaves the label its natural height.
QLabel* AddLabel(QBoxLayout& layout, const QString& text, int height = 0) {
  auto label = std::make_unique<QLabel>(text);
  if (height > 0) label->setFixedHeight(height);
  layout.addWidget(label.get());
  return label.release();
}

// Gives "#channel-003" for a public channel, "group-004" for a group and "Member 012" for a direct
// message.
QString RowTitle(const Conversation& item) {
  if (item.type == kTypeIM) return QString::fromStdString(DisplayName(item.peer));
  return QString::fromStdString((item.isPublic ? "#" : "") + item.name);
}

std::unique_ptr<QWidget> BareTabBar() {
  auto bar = std::make_unique<QWidget>();
  bar->setFixedWidth(kTabBarWidth);
  auto& layout = LayoutOf<QVBoxLayout>(*bar);
  layout.addWidget(std::make_unique<QPushButton>(QStringLiteral("Chat")).release());
  layout.addStretch();
  return bar;
}

// With starred set, type and isPublic are ignored. The other sections leave starred conversations
// out, so each one appears exactly once over the four calls in BareList: 10 starred, 110 channels,
// 60 direct messages and 20 groups, 200 in all.
void AddSection(QBoxLayout& rows, const QString& title, bool starred, int type, bool isPublic) {
  AddLabel(rows, title, kHeaderRowHeight);
  for (const Conversation& item : Team()) {
    const bool member =
        starred ? item.starred : !item.starred && item.type == type && item.isPublic == isPublic;
    if (member) AddLabel(rows, RowTitle(item), kSessionRowHeight);
  }
}

// Creates a real label for every conversation, visible or not. The 200 rows of 36 pixels alone
// need 7200 pixels, far more than the window's height of 640.
std::unique_ptr<QWidget> BareList() {
  auto list = std::make_unique<QWidget>();
  list->setFixedWidth(kSessionListWidth);
  auto& layout = LayoutOf<QVBoxLayout>(*list);
  AddLabel(layout, QStringLiteral("Acme"), kHeaderRowHeight);
  auto content = std::make_unique<QWidget>();
  auto& rows = LayoutOf<QVBoxLayout>(*content);
  auto search = std::make_unique<QLineEdit>();
  search->setFixedHeight(kSearchRowHeight);
  // The app's search field draws this text, and with it the font that has it.
  search->setPlaceholderText(QStringLiteral("搜索"));
  rows.addWidget(search.release());
  AddSection(rows, QStringLiteral("STARRED"), true, kTypeChannel, true);
  AddSection(rows, QStringLiteral("CHANNELS"), false, kTypeChannel, true);
  AddSection(rows, QStringLiteral("DIRECT MESSAGES"), false, kTypeIM, false);
  AddSection(rows, QStringLiteral("PRIVATE GROUPS"), false, kTypeChannel, false);
  auto scroll = std::make_unique<QScrollArea>();
  scroll->setWidgetResizable(true);
  // The scroll area takes ownership of the content. The content's layout is in place by now, which
  // QScrollArea needs in order to size it.
  scroll->setWidget(content.release());
  layout.addWidget(scroll.release());
  return list;
}

// The avatar is passed in so that all rows share one pixmap's data, as QPixmap copies are
// implicitly shared.
std::unique_ptr<QWidget> BareMessage(int i, const QPixmap& avatar) {
  auto row = std::make_unique<QWidget>();
  auto& layout = LayoutOf<QHBoxLayout>(*row);
  auto picture = std::make_unique<QLabel>();
  picture->setPixmap(avatar);
  layout.addWidget(picture.release(), 0, Qt::AlignTop);
  // Stretch 1 gives the text column all the width the avatar leaves.
  auto& column = AddLayout<QVBoxLayout>(layout, 1);
  AddLabel(column, QString::fromStdString(DisplayName(Sender(i))) + QStringLiteral("  ") +
                       QDateTime::fromSecsSinceEpoch(static_cast<qint64>(MessageTime(i)))
                           .toString(QStringLiteral("HH:mm")));
  AddLabel(column, QString::fromStdString(MessageText(i)))->setWordWrap(true);
  return row;
}

std::unique_ptr<QWidget> BareChat() {
  auto chat = std::make_unique<QWidget>();
  auto& layout = LayoutOf<QVBoxLayout>(*chat);
  auto& header = AddLayout<QHBoxLayout>(layout);
  AddLabel(header, QStringLiteral("#") + QString::fromStdString(Team().front().name));
  for (const char* button : {"Star", "Members", "Files", "Settings"}) {
    header.addWidget(std::make_unique<QPushButton>(QString::fromLatin1(button)).release());
  }
  auto content = std::make_unique<QWidget>();
  auto& rows = LayoutOf<QVBoxLayout>(*content);
  QPixmap avatar(kAvatarSide, kAvatarSide);
  avatar.fill(Qt::lightGray);
  // A default QDate is invalid and differs from every real date, so the first message always gets
  // a date row. The 50 messages span 49 * 600 = 29400 seconds, a little over eight hours, so local
  // midnight can add at most one more.
  QDate day;
  for (int i = 0; i < kOpenChatMessages; ++i) {
    const QDate date = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(MessageTime(i))).date();
    if (date != day) AddLabel(rows, date.toString(Qt::TextDate), kHeaderRowHeight);
    day = date;
    rows.addWidget(BareMessage(i, avatar).release());
  }
  auto scroll = std::make_unique<QScrollArea>();
  scroll->setWidgetResizable(true);
  scroll->setWidget(content.release());
  // Taken before release() empties the pointer; the area itself lives on as a child of the chat
  // widget.
  QScrollArea& messages = *scroll;
  layout.addWidget(scroll.release(), 1);
  auto& input = AddLayout<QHBoxLayout>(layout);
  input.addWidget(std::make_unique<QPushButton>(QStringLiteral("+")).release());
  input.addWidget(std::make_unique<QTextEdit>().release(), 1);
  input.addWidget(std::make_unique<QPushButton>(QStringLiteral(":)")).release());
  messages.verticalScrollBar()->setValue(messages.verticalScrollBar()->maximum());
  return chat;
}

// The bare window, shown and run to its first paint.
std::unique_ptr<QWidget> ShowBareWindow() {
  auto window = std::make_unique<QWidget>();
  window->resize(kWindowSize);
  auto& layout = LayoutOf<QHBoxLayout>(*window);
  // With no margins or spacing, the fixed panes of 70 and 250 pixels leave exactly 640 of the 960
  // for the chat.
  layout.setContentsMargins(0, 0, 0, 0);
  layout.setSpacing(0);
  layout.addWidget(BareTabBar().release());
  layout.addWidget(BareList().release());
  layout.addWidget(BareChat().release(), 1);
  // As in ShowMainWindow, the watch is set up before show() so that it sees the first paint.
  const PaintWatch watch(*window);
  window->show();
  if (!watch.RunToFirstPaint()) return nullptr;
  return window;
}

// ---- Benchmarks

void BM_MainWindowFirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    std::shared_ptr<WindowController> window = ShowMainWindow();
    // The timed part ends at the first paint. Closing the window, waiting for its listing and
    // settling stay out of the measurement.
    state.PauseTiming();
    if (!window) state.SkipWithError("the main window was not painted");
    window.reset();
    CloseWindows();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MainWindowFirstPaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BareWindowFirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<QWidget> window = ShowBareWindow();
    state.PauseTiming();
    if (!window) state.SkipWithError("the bare window was not painted");
    window.reset();
    // No CloseWindows here: the bare window asks the service for nothing and is no
    // WindowController, so deleting it and settling is enough.
    RunFor(kSettle);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BareWindowFirstPaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Selecting a conversation in the list of a shown main window, to the chat
// pane's first paint with its newest page; the chat the window opened with
// is selected again between the runs.
void BM_OpenConversation(benchmark::State& state) {
  // The benchmark's argument is the message count, and it selects the conversation that FillCaches
  // stored with that many messages.
  const std::string& id =
      state.range(0) == kLongConversation ? LongConversationID() : ShortConversationID();
  std::shared_ptr<WindowController> window = ShowMainWindow();
  if (!window) {
    state.SkipWithError("the main window was not painted");
    return;
  }
  // Both references point into the window's controllers and are valid only until window.reset()
  // below.
  SessionViewController& list = *MainOf(*window).sessionViewController();
  const QWidget& chat = *MainOf(*window).chatViewController()->view();
  // As a click on the conversation's row selects it.
  const auto open = [&list, &chat](const std::string& conversation) {
    // Set up before the row is selected, so that a paint caused by the selection itself is not
    // missed.
    const PaintWatch watch(chat);
    list.sessionOutlineView().selectRow(
        list.sessionItem().rowForChannelID(QString::fromStdString(conversation)));
    return watch.RunToFirstPaint();
  };
  for (auto _ : state) {
    state.PauseTiming();
    // Goes back to the first chat untimed. Without this the target would already be selected from
    // the second run on, and the timed selection would change nothing. The result is not checked
    // here, only that of the timed call.
    open(OpenChatID());
    RunFor(kSettle);
    state.ResumeTiming();
    if (!open(id)) state.SkipWithError("the conversation was not painted");
  }
  // A paint of the pane does not tell which conversation it shows, so the open channel is compared
  // with the intended one at the end.
  if (MainOf(*window).chatViewController()->channelID().toStdString() != id) {
    state.SkipWithError("another conversation is open");
  }
  window.reset();
  CloseWindows();
}
// The arguments enter the names, as in "BM_OpenConversation/100/min_time:2.000", which
// RunBenchmarks builds from the same constants.
BENCHMARK(BM_OpenConversation)
    ->Arg(kShortConversation)
    ->Arg(kLongConversation)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// Resident memory of a fresh process of this program that shows one window.
void MeasureResident(benchmark::State& state, const char* which) {
  for (auto _ : state) {
    QProcess child;
    // Only the child's error output is passed through. Its standard output stays captured, as it
    // carries the number.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kResidentFlag) + QString::fromLatin1(which)});
    // Waits up to 3 * 10000 ms, that is 30 seconds. A child still running after that is killed
    // when the QProcess is destroyed.
    const bool finished = child.waitForFinished(static_cast<int>(kWait.count()) * 3);
    // Text that is not a number gives 0, and a child that painted nothing prints -1, so the check
    // for a positive value below catches both.
    const long kilobytes = child.readAllStandardOutput().trimmed().toLong();
    if (!finished || child.exitCode() != 0 || kilobytes <= 0) {
      state.SkipWithError("the child process measured nothing");
      continue;
    }
    // Converts kB to MB: 153600 kB gives 150.0. The counter is assigned, not summed, so it holds
    // the last child's value.
    state.counters[kResidentCounter] = static_cast<double>(kilobytes) / 1024.0;
  }
}

void BM_MainWindowResident(benchmark::State& state) { MeasureResident(state, "main"); }
// Iterations(1) adds "/iterations:1" to the name, and RunBenchmarks refers to it in that form.
BENCHMARK(BM_MainWindowResident)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BareWindowResident(benchmark::State& state) { MeasureResident(state, "bare"); }
BENCHMARK(BM_BareWindowResident)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- Processes

// The product session: the service, the app's environment and u1 signed in.
class Session {
 public:
  // The global pointer is set once app_ is built, and ChannelListings needs it. Keep only one
  // Session alive at a time, since each one sets and clears the same pointer.
  Session() : app_(TestService::Start(Scenario()), [](TestService&) { return SignInU1(); }) {
    service = app_.service();
  }
  // Runs before app_ is destroyed, so the global never points at a service that is already gone.
  ~Session() { service = nullptr; }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool signedIn() const { return app_.signedIn(); }

 private:
  const brixo::bench::AppSession app_;
};

// A child of MeasureResident: prints VmRSS in kB after the first paint of
// one window; the main window reads the parent's cache.
int ReportResident(int argc, char** argv, const std::string& which) {
  // Declared first so that it outlives the session and every widget created below.
  const auto app = MakeApplication(argc, argv);
  long kilobytes = -1;
  // The bare window is measured without a session, so its figure holds no service or signed-in
  // state. Any other word takes the main window's path.
  if (which == "bare") {
    const auto window = ShowBareWindow();
    if (window) kilobytes = ResidentKilobytes();
  } else {
    const Session session;
    std::shared_ptr<WindowController> window = session.signedIn() ? ShowMainWindow() : nullptr;
    // Read while the window is still alive, so its widgets and data are part of the figure. The
    // window is declared after the session and is destroyed before it.
    if (window) kilobytes = ResidentKilobytes();
  }
  printf("%ld\n", kilobytes);
  std::filesystem::remove_all(brixo::test::TempRoot());
  // The exit code repeats what the printed number says: 0 only for a positive size.
  // MeasureResident checks both.
  return kilobytes > 0 ? 0 : 1;
}

// The first window is as large as the bare one and opens the conversation
// the messages were stored for.
bool OpensTheFilledChat() {
  std::shared_ptr<WindowController> window = ShowMainWindow();
  // The null check comes first and guards the rest. The size check matters because windows of
  // unequal size would paint unequal areas, and the message check shows that the filled cache was
  // really used.
  const bool opened =
      window && window->window()->size() == kWindowSize &&
      MainOf(*window).chatViewController()->channelID().toStdString() == OpenChatID() &&
      !MainOf(*window).chatViewController()->messages().empty();
  window.reset();
  CloseWindows();
  return opened;
}

int RunBenchmarks(int argc, char** argv) {
  const Session session;
  // The order matters: filling the caches needs the signed-in session, and the first window needs
  // the caches. The first failure skips the remaining steps.
  if (!session.signedIn() || !FillCaches() || !OpensTheFilledChat()) {
    fprintf(stderr, "the session, its caches or its first window failed\n");
    return 1;
  }
  // The names must equal the registered ones to the letter, suffixes included, such as
  // "BM_OpenConversation/10000/min_time:2.000". After renaming a benchmark or changing its
  // MinTime, Arg or Iterations, adjust them here.
  return brixo::bench::RunWithRatios(
      argc, argv,
      {{"main window built to first paint / bare window of the same widgets",
        std::string("BM_MainWindowFirstPaint") + kMinTime,
        std::string("BM_BareWindowFirstPaint") + kMinTime, 3.0},
       {"main window resident MB after first paint (beside: bare window)",
        "BM_MainWindowResident/iterations:1", "BM_BareWindowResident/iterations:1", 150.0,
        kResidentCounter, brixo::bench::Ratio::kValueBesideBaseline},
       {"conversation of 10,000 opened to its newest page / one of 100",
        "BM_OpenConversation/" + std::to_string(kLongConversation) + kMinTime,
        "BM_OpenConversation/" + std::to_string(kShortConversation) + kMinTime, 1.5}});
}

}  // namespace

int main(int argc, char** argv) {
  const std::string flag = argc > 1 ? argv[1] : "";
  // rfind from position 0 can match only at the very start, so this is a prefix test. The flag is
  // recognised only as the first argument.
  if (flag.rfind(kResidentFlag, 0) != 0) {
    return brixo::bench::AppBenchmarkMain(argc, argv, RunBenchmarks);
  }
  // A child of MeasureResident, in the parent's XDG folders.
  std::signal(SIGPIPE, SIG_IGN);
  // Must come before ReportResident creates the application, because Qt chooses its platform
  // plugin at that point.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Passes on what follows the 14 characters of the flag: "--resident-of=bare" gives "bare".
  return ReportResident(argc, argv, flag.substr(std::string(kResidentFlag).size()));
}
