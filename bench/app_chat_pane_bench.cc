/*
 * Drives a real ChatViewController through wheel, key and message events and reports what the GUI
 * thread spends on them as benchmark counters. RunBenchmarks starts the test service, signs in as
 * u1 and keeps the service in a global, through which benchmarks set the page of older messages
 * the pane will fetch next. Most measurements fill the shared message cache, open a fresh pane on
 * channel c1, trigger one action and run the event loop until the pane's rows or messages show its
 * result. The two scroll-back benchmarks share one walk, so the one that makes it has to run
 * first. The counters are then compared by the ratio table in RunBenchmarks.
 */
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFont>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/chat/BXKAttributedLabel.h"
#include "app/chat/BXKChatData.h"
#include "app/chat/ChatViewController.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/Views/BXKTextView.h"
#include "app/kit/Views/ScrollRefreshScrollView.h"
#include "bench/app_support/app_benchmark_main.h"
#include "bench/app_support/app_session.h"
#include "bench/app_support/gui_loop.h"
#include "bench/app_support/resident_memory.h"
#include "bench/app_support/signed_in_session.h"
#include "bench/support/bench_ratio.h"
#include "cocoa/BXCChannelManager.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/BXCUser.h"
#include "cocoa/BXCUserManager.h"
#include "cocoa/Chat/BXCChatManager.h"
#include "cocoa/Chat/BXCMessage.h"
#include "support/test_service.h"

// The conversation pane at any history length and under hostile messages,
// offscreen against the local test service: paging back through 10,000
// messages served 20 at a time, the GUI thread's longest stall while one
// hostile message of each kind arrives and shows, the time from a send in
// the open pane to its echo in the row, and the label of a text full of
// nested markup against the same text without it, and Tab through the
// links of a message of 5,000 against a bare text browser's.

namespace {

using brixo::Json;
using brixo::bench::RunFor;
using brixo::bench::RunUntil;
using brixo::test::TestService;

// With 10,000 messages in pages of 20 the history is 500 pages: the newest comes from the cache
// and the other 499 are pulled from the service.
constexpr int kHistory = 10000;
constexpr int kPage = 20;
// Pages taken from each end of the walk. At least twice this many are required, so that the two
// samples never overlap.
constexpr int kCompared = 50;
constexpr int kMarkupRepeats = 2500;
constexpr int kLongPage = 50000;
// Seconds since the epoch for message 0. Message i comes 60 * i seconds later, and the other
// message times here, except that of the links message, are set relative to it.
constexpr double kFirstMessageTime = 1767225600.0;
// This limit is for each page, not for the whole walk.
constexpr std::chrono::milliseconds kWalkPageWait{20000};
// Extra time in the event loop after a message counts as shown, so that late layout and painting
// still enter the stall figure.
constexpr std::chrono::milliseconds kShow{300};
constexpr std::chrono::milliseconds kShownWait{60000};
constexpr char kChannel[] = "c1";
// The counter names are written by the benchmarks and looked up by the ratio table in
// RunBenchmarks, so both use these constants.
constexpr char kPageMs[] = "page_ms";
constexpr char kResidentMb[] = "resident_mb";
constexpr char kStallMs[] = "stall_ms";
constexpr char kSendMs[] = "send_ms";
constexpr int kSends = 50;
constexpr int kLinks = 5000;
// Stays well below kLinks, so that 200 presses of Tab cannot run past the last link of the
// message.
constexpr int kTabs = 200;
constexpr char kTabMs[] = "tab_ms";
constexpr char kLongestTabMs[] = "longest_tab_ms";

TestService* service = nullptr;

// What one trip to the oldest message measured. pageMs holds a time for each page in walking
// order, so its front is the shortest history and its back the longest. finished stays false when
// a page times out or the end state is wrong.
struct Walk {
  std::vector<double> pageMs;
  double residentMb = 0;
  double kbPerMessage = 0;
  bool finished = false;
};
// Filled by BM_ScrollBackLast50Pages and read again by BM_ScrollBackFirst50Pages. Nothing clears
// it, so a second walk would append its pages to the first.
Walk walk;

double ResidentMb() { return static_cast<double>(brixo::bench::ResidentKilobytes()) / 1024; }

// Takes its argument by value because it sorts it. For an even count it returns the upper of the
// two middle values: of 50 times, the one at index 25.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The offset gives every id of the history the same width, from m100000 to m109999, so text order
// and number order agree.
std::string MessageID(int i) { return "m" + std::to_string(100000 + i); }

// Message i of the history, oldest first: a few kinds of text.
std::string HistoryText(int i) {
  // The kinds repeat every four messages, so each page of 20 holds five of each and pages cost
  // about the same to lay out. That keeps early and late pages comparable.
  switch (i % 4) {
    case 0:
      return "Message " + std::to_string(i) + " about the *release* plan";
    case 1:
      return "[@u2|Ann] see https://example.test/n/" + std::to_string(i);
    case 2:
      return "a longer note that wraps over more than one line of the pane, with a word or two "
             "more than fits, number " +
             std::to_string(i);
    default:
      return "ok";
  }
}

// Message i as the service sends it. Id, text, sender and time follow the same formulas as in
// CachedMessage, so a message is the same whether it comes from the cache or from the service.
Json ServerMessage(int i) {
  return {{"_id", MessageID(i)},
          {"from", {{"uid", i % 3 == 0 ? "u1" : "u2"}, {"type", 1}}},
          {"to", {{"id", kChannel}, {"type", 1}}},
          {"type", 1},
          {"body", {{"content", HistoryText(i)}}},
          {"created_at", static_cast<long long>(kFirstMessageTime + 60.0 * i)}};
}

// The page the service answers next: the 20 before message `before`.
void ServePageBefore(int before) {
  // For before = 9980 this is messages 9960 to 9979, oldest first. The answer says that more
  // follow even for the page that begins at message 0; the walk ends by its own count.
  Json messages = Json::array();
  for (int i = std::max(0, before - kPage); i < before; ++i) messages.push_back(ServerMessage(i));
  service->Command({{"op", "route"},
                    {"method", "GET"},
                    {"path", "/api/messages"},
                    {"body", {{"code", 200}, {"data", {{"messages", messages}, {"more", 1}}}}}});
}

std::shared_ptr<BXCMessage> CachedMessage(int i) {
  auto message = BXCMessage::createTextMessageWithToChannel(kChannel, HistoryText(i), false);
  message->setMessageID(MessageID(i));
  message->setCreatedAt(kFirstMessageTime + 60.0 * i);
  message->setFromType(BXCMessageFromTypeUser);
  message->setUid(i % 3 == 0 ? "u1" : "u2");
  message->setContentType(BXCMessageContentTypeText);
  return message;
}

// u1 with u2 in the cache and the open channel as the list's listing stores it.
std::shared_ptr<BXCDirector> SignIn(TestService&) {
  // Connected to the chat server, for the sends.
  auto director = brixo::bench::SignInU1();
  if (!director) return nullptr;
  BXCUserManager::defaultManager()->saveUserListToCache(
      {director->me(),
       BXCUser::createWithUserID("u2", "ann", "Ann", "u2@brixo.test", "", 1, 1, "", "", "")});
  // 0 while the listing is pending, 1 when it succeeded and -1 when it failed. The loop below
  // therefore ends on either answer, and only 1 lets the sign-in count as done.
  int listed = 0;
  BXCChannelManager::defaultManager()->listAllChannels([&listed](const auto&) { listed = 1; },
                                                       [&listed](const BXCError&) { listed = -1; });
  if (!RunUntil([&listed] { return listed != 0; }) || listed != 1) return nullptr;
  return director;
}

// The pane, shown offscreen at a main window's size.
std::unique_ptr<ChatViewController> ShowPane() {
  auto chat = std::make_unique<ChatViewController>();
  chat->view()->resize(700, 560);
  chat->view()->show();
  RunFor(std::chrono::milliseconds(50));
  return chat;
}

// As the user pulls at the top: a notched wheel while the view is there.
void Pull(ChatViewController& chat) {
  // The view has to be at the top before the wheel turns, since the pull is a turn upwards from
  // there. The event is one notch (120) without a scroll phase, as a plain mouse wheel sends it,
  // and sendEvent delivers it before returning.
  auto* const scroll = chat.view()->findChild<ScrollRefreshScrollView*>();
  scroll->verticalScrollBar()->setValue(0);
  QWheelEvent event(QPointF(50, 50), scroll->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                    QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(scroll->viewport(), &event);
}

// ---- Scrolling back to the oldest message

void WalkBack() {
  const auto chat = BXCChatManager::sharedManager();
  // Only the newest page, 9980 to 9999, is put in the cache, so everything older has to come
  // through a pull.
  for (int i = kHistory - kPage; i < kHistory; ++i) chat->saveMessageToCache(*CachedMessage(i));
  const auto pane = ShowPane();
  pane->resetData(BXCChannelTypeChannel, QString::fromLatin1(kChannel));
  // Read after the first page is in, so the later difference covers only what paging back added.
  // It is divided by the messages that came with it: 9,980 when the pane opened with 20.
  const double residentBefore = ResidentMb();
  const size_t first = pane->messages().size();
  for (int before = kHistory - kPage; before > 0; before -= kPage) {
    // The answer has to be in place before the pull asks for it. Building it stays outside the
    // timer, which covers only the pull, the reply and the pane's work.
    ServePageBefore(before);
    const size_t count = pane->messages().size();
    QElapsedTimer timer;
    timer.start();
    Pull(*pane);
    if (!RunUntil([&] { return pane->messages().size() > count; }, kWalkPageWait)) return;
    // What the page changed is laid out and painted.
    QCoreApplication::processEvents();
    walk.pageMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  // Checks the whole result, not just that pages came: a page lost or added twice would change the
  // count, and a wrong order would put another message in front.
  walk.finished = pane->messages().size() == static_cast<size_t>(kHistory) &&
                  pane->messages().front()->messageID() == MessageID(0);
  walk.residentMb = ResidentMb();
  walk.kbPerMessage = (walk.residentMb - residentBefore) * 1024 / (kHistory - first);
}

// Runs the walk for both scroll-back benchmarks and reports its last 50 pages, when the pane is
// fullest. The time of the iteration covers all pages, so the figure to read is the counter.
void BM_ScrollBackLast50Pages(benchmark::State& state) {
  for (auto _ : state) WalkBack();
  if (!walk.finished || walk.pageMs.size() < 2 * kCompared) {
    state.SkipWithError("the walk to the oldest message did not finish");
    return;
  }
  state.counters[kPageMs] = Median({walk.pageMs.end() - kCompared, walk.pageMs.end()});
  state.counters[kResidentMb] = walk.residentMb;
  state.counters["kb_per_message"] = walk.kbPerMessage;
  state.counters["pages"] = static_cast<double>(walk.pageMs.size());
}
BENCHMARK(BM_ScrollBackLast50Pages)->Iterations(1)->Unit(benchmark::kMillisecond);

// Does no work of its own: it reports the first 50 pages of the walk made by the benchmark
// registered before it. Run alone through a filter, it finds no pages and skips with an error.
void BM_ScrollBackFirst50Pages(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(walk.pageMs.size());
  if (walk.pageMs.size() < kCompared) {
    state.SkipWithError("no walk");
    return;
  }
  state.counters[kPageMs] = Median({walk.pageMs.begin(), walk.pageMs.begin() + kCompared});
}
BENCHMARK(BM_ScrollBackFirst50Pages)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- Hostile messages

std::string Repeated(const std::string& piece, size_t size) {
  // Adds whole pieces until the size is reached, so the result can run over by less than one
  // piece: "word " up to 1,048,576 bytes gives 1,048,580.
  std::string text;
  while (text.size() < size) text += piece;
  return text;
}

std::string NestedMarkup() {
  std::string text;
  for (int i = 0; i < kMarkupRepeats; ++i) {
    const std::string n = std::to_string(i);
    text += "*x[https://a.test/" + n + "|*y" + n + "*]x* ";
  }
  return text;
}

// The same characters less the markers.
std::string WithoutMarkup(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(),
                            [](char c) { return c == '*' || c == '[' || c == ']' || c == '|'; }),
             text.end());
  return text;
}

// A message from u2, the other user, dated after the whole history: i = 1 falls two minutes after
// message 9999. Larger numbers are newer, so messages arriving in number order each become the
// last row.
std::shared_ptr<BXCMessage> Arriving(
    int i, const std::string& text, BXCMessageContentType contentType = BXCMessageContentTypeText) {
  auto message = BXCMessage::createTextMessageWithToChannel(kChannel, text, false);
  message->setMessageID("h" + std::to_string(i));
  message->setCreatedAt(kFirstMessageTime + 60.0 * (kHistory + i));
  message->setFromType(BXCMessageFromTypeUser);
  message->setUid("u2");
  message->setContentType(contentType);
  message->setFromID(kChannel);
  return message;
}

// One kind of message, with the counter that receives its stall.
struct Hostile {
  const char* counter;
  std::shared_ptr<BXCMessage> message;
};

std::vector<Hostile> HostileMessages() {
  std::string lines;
  for (int i = 0; i < 10000; ++i) lines += "line " + std::to_string(i) + "\n";
  auto voice = Arriving(5, "", BXCMessageContentTypeVoice);
  // The duration is the largest value of a signed 32-bit integer, which tries the arithmetic and
  // formatting of the voice row at its limit.
  voice->setEntityJSON(R"({"_id": "v1", "addition": {"duration": 2147483647}})");
  // Mixes a right-to-left override, Hebrew and Arabic letters, zero-width characters and stacked
  // combining marks. The size is counted in bytes, so the text has fewer than 65,536 characters.
  const std::string mixed = Repeated(
      "abc \u202E\u05E9\u05DC\u05D5\u05DD\u202C \u200B\u200D e\u0301\u0302\u0303 "
      "\u0645\u0631\u062D\u0628\u0627 ",
      1 << 16);
  // Numbered 1 to 6 in list order, because Shown looks only at the newest row and each message has
  // to land below the one before.
  return {{"stall_1mib_text_ms", Arriving(1, Repeated("word ", 1 << 20))},
          {"stall_10000_lines_ms", Arriving(2, lines)},
          {"stall_nested_markup_ms", Arriving(3, NestedMarkup())},
          {"stall_bidi_marks_ms", Arriving(4, mixed)},
          {"stall_voice_ms", voice},
          {"stall_1mib_activity_ms",
           Arriving(6, Repeated("word ", 1 << 20), BXCMessageContentTypeActivity)}};
}

// The newest row shows `message` in full: a text's label is there, laid
// out, wherever that was done.
bool Shown(const ChatViewController& pane, const std::shared_ptr<BXCMessage>& message) {
  if (pane.chatDatas().empty()) return false;
  const auto& row = pane.chatDatas().back();
  // Compares the pointers, so the row must hold this very message object and not an equal one.
  if (row->message() != message || !row->hasMadeView()) return false;
  return message->contentType() != BXCMessageContentTypeText || row->label() != nullptr;
}

// The longest lateness of a 10 ms timer since `longest` was last set to 0.
struct StallMeter {
  // Each tick measures the time since the previous one and takes off the 10 ms interval: a GUI
  // thread blocked for 60 ms gives about 50. The precise timer type keeps Qt from shifting ticks
  // to group them, which would read as lateness. The meter sees a stall only once the event loop
  // runs again.
  StallMeter() {
    since.start();
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [this] {
      longest = std::max(longest, static_cast<double>(since.nsecsElapsed()) / 1e6 - 10);
      since.restart();
    });
    ticker.start(10);
  }
  double longest = 0;
  QElapsedTimer since;
  QTimer ticker;
};

// The longest lateness of a 10 ms timer while each hostile message arrives
// in the open pane and is shown, by kind.
void MeasureStalls(benchmark::State& state) {
  const auto pane = ShowPane();
  pane->resetData(BXCChannelTypeChannel, QString::fromLatin1(kChannel));
  StallMeter meter;
  double& longest = meter.longest;
  double overall = 0;
  for (const Hostile& hostile : HostileMessages()) {
    // Posted, not called, so the message arrives from inside the event loop as a real one would,
    // after longest has been set back to 0. The lambda holds its own reference to the message.
    QTimer::singleShot(0, pane.get(), [&pane, message = hostile.message] {
      pane->didReceiveChannelMessage(message);
    });
    longest = 0;
    if (!RunUntil([&pane, &hostile] { return Shown(*pane, hostile.message); }, kShownWait)) {
      state.SkipWithError("a hostile message was not shown");
      return;
    }
    RunFor(kShow);
    // Each kind keeps its own counter, which tells which message caused the overall maximum that
    // the ratio table reads.
    state.counters[hostile.counter] = longest;
    overall = std::max(overall, longest);
  }
  state.counters[kStallMs] = overall;
}

void BM_HostileArrivalsLongestStall(benchmark::State& state) {
  for (auto _ : state) MeasureStalls(state);
}
BENCHMARK(BM_HostileArrivalsLongestStall)->Iterations(1)->Unit(benchmark::kMillisecond);

// A server that answers a pull for 20 older messages with 50,000.
void MeasureLongPage(benchmark::State& state) {
  Json messages = Json::array();
  for (int i = 0; i < kLongPage; ++i) {
    Json message = ServerMessage(i);
    message["_id"] = "long" + std::to_string(i);
    // One second apart and all before message 0: the first is 50,000 seconds earlier, the last one
    // second earlier. With their own ids as well, none can be taken for a message of the history.
    message["created_at"] = static_cast<long long>(kFirstMessageTime) - kLongPage + i;
    messages.push_back(std::move(message));
  }
  service->Command({{"op", "route"},
                    {"method", "GET"},
                    {"path", "/api/messages"},
                    {"body", {{"code", 200}, {"data", {{"messages", messages}, {"more", 1}}}}}});
  // The newest page is cached, whether the walk back ran or not.
  const auto chat = BXCChatManager::sharedManager();
  for (int i = kHistory - kPage; i < kHistory; ++i) chat->saveMessageToCache(*CachedMessage(i));
  const auto pane = ShowPane();
  pane->resetData(BXCChannelTypeChannel, QString::fromLatin1(kChannel));
  const size_t count = pane->messages().size();
  // Started after the pane has opened, so only the pull and the long page count towards the stall.
  StallMeter meter;
  Pull(*pane);
  if (!RunUntil([&] { return pane->messages().size() > count; }, kShownWait)) {
    state.SkipWithError("the long page was not shown");
    return;
  }
  RunFor(kShow);
  state.counters[kStallMs] = meter.longest;
  state.counters["rows_added"] = static_cast<double>(pane->messages().size() - count);
}

void BM_OlderPageOf50000LongestStall(benchmark::State& state) {
  for (auto _ : state) MeasureLongPage(state);
}
BENCHMARK(BM_OlderPageOf50000LongestStall)->Iterations(1)->Unit(benchmark::kMillisecond);

// The message label of a row as the pane makes it: a long text's is laid
// out on a worker thread, whose time counts too.
void BuildLabel(benchmark::State& state, const std::string& text) {
  const auto message = Arriving(0, text);
  for (auto _ : state) {
    // A new row each time, since a row keeps the label it has made. The wait runs the event loop,
    // through which a label laid out on the worker can reach the row.
    const auto row = BXKChatData::chatDataWithMesage(message, 700);
    if (!RunUntil([&row] { return row->label() != nullptr; })) {
      state.SkipWithError("the label was not made");
      return;
    }
  }
}

void BM_LabelNestedMarkup(benchmark::State& state) { BuildLabel(state, NestedMarkup()); }

// Process CPU time adds up all threads, so layout on the worker is counted. The option also adds
// "/process_time" to the benchmark's name, which the ratio table has to spell out.
BENCHMARK(BM_LabelNestedMarkup)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_LabelSameTextWithoutMarkup(benchmark::State& state) {
  BuildLabel(state, WithoutMarkup(NestedMarkup()));
}
BENCHMARK(BM_LabelSameTextWithoutMarkup)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// ---- Sending

// A text typed and sent in the open pane, until the server's copy shows in
// its row: the row goes in once and the echo takes its place.
void MeasureSends(benchmark::State& state) {
  const auto chat = BXCChatManager::sharedManager();
  for (int i = kHistory - kPage; i < kHistory; ++i) chat->saveMessageToCache(*CachedMessage(i));
  const auto pane = ShowPane();
  pane->resetData(BXCChannelTypeChannel, QString::fromLatin1(kChannel));
  auto* const input = pane->view()->findChild<BXKTextView*>(QStringLiteral("_chatInputView"));
  std::vector<double> sendMs;
  int sent = 0;
  for (auto _ : state) {
    const std::string text = "send " + std::to_string(++sent);
    input->setPlainText(QString::fromStdString(text));
    QElapsedTimer timer;
    timer.start();
    // Sends the text box's command for the Enter key straight to the pane, the same handler a
    // typed newline reaches.
    pane->doCommandBySelector(*input, QStringLiteral("insertNewline:"));
    // The service numbers its copies from 1.
    const std::string echoID = "srv" + std::to_string(sent);
    // The wait ends when the newest row carries the server's id and the normal state, so the time
    // covers the trip to the service and back and the update of the row.
    const bool echoed = RunUntil([&pane, &echoID] {
      if (pane->chatDatas().empty()) return false;
      const auto& message = pane->chatDatas().back()->message();
      return message && message->messageID() == echoID && message->state() == BXCMessageStateNormal;
    });
    if (!echoed) {
      state.SkipWithError("a send was not echoed");
      return;
    }
    sendMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  state.counters[kSendMs] = Median(sendMs);
}

void BM_SendInTheOpenPane(benchmark::State& state) { MeasureSends(state); }
// With a fixed count the loop runs in one call, so the expected ids go from srv1 to srv50. Real
// time is used because much of a send is waiting, which CPU time would miss.
BENCHMARK(BM_SendInTheOpenPane)->Iterations(kSends)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- Tab through the links of one message

std::string LinksText() {
  // The same addresses and labels as LinksHtml, written in message markup, so that the pane and
  // the bare browser step through equal links.
  std::string text;
  for (int i = 0; i < kLinks; ++i) {
    const std::string n = std::to_string(i);
    text += "[https://l.test/" + n + "|link " + n + "] ";
  }
  return text;
}

QString LinksHtml() {
  QString html;
  for (int i = 0; i < kLinks; ++i) {
    const QString url = QStringLiteral("https://l.test/%1").arg(i);
    html += QStringLiteral("<a href=\"%1\">link %2</a> ").arg(url).arg(i);
  }
  return html;
}

// `tab` once per iteration with what it changed painted: the mean and the
// longest time of one.
template <typename Tab>
void TimeTabs(benchmark::State& state, const Tab& tab) {
  double total = 0;
  double longest = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    tab();
    // Inside the timed part on purpose: moving the focus only asks for a repaint, and its cost
    // would otherwise fall outside the figure.
    QCoreApplication::processEvents();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    total += ms;
    longest = std::max(longest, ms);
  }
  state.counters[kTabMs] = total / static_cast<double>(state.iterations());
  state.counters[kLongestTabMs] = longest;
}

// The message of 5,000 links shown newest in the pane, the message list's
// keyboard on it, then Tab from link to link.
void BM_TabThroughLinks(benchmark::State& state) {
  const auto message = Arriving(kLinks, LinksText());
  message->setMessageID("links");
  // Newer than the sends before it.
  message->setCreatedAt(static_cast<double>(QDateTime::currentSecsSinceEpoch()) + 60);
  // Stored before resetData, so the pane finds it in the cache when it opens the channel.
  BXCChatManager::sharedManager()->saveMessageToCache(*message);
  const auto pane = ShowPane();
  // A widget has keyboard focus only in an active window, which the check after the loop relies
  // on.
  pane->view()->activateWindow();
  pane->resetData(BXCChannelTypeChannel, QString::fromLatin1(kChannel));
  const bool shown = RunUntil([&pane] {
    return !pane->chatDatas().empty() && pane->chatDatas().back()->message() &&
           pane->chatDatas().back()->message()->messageID() == "links" &&
           pane->chatDatas().back()->label() != nullptr;
  });
  BXKTableView& table = *pane->chatTableView();
  table.setFocus(Qt::TabFocusReason);
  RunFor(std::chrono::milliseconds(100));
  BXKTableRowView* const row = table.rowViewAtRow(table.currentRow(), false);
  // Counts the links the labels of the current row really hold. Fewer than 5,000 would mean that
  // another row is current or that part of the text was not turned into links, and the times would
  // describe something else.
  int links = 0;
  if (row) {
    for (const BXKAttributedLabel* label : row->findChildren<BXKAttributedLabel*>()) {
      links += label->hyperlinkInfos() ? static_cast<int>(label->hyperlinkInfos()->size()) : 0;
    }
  }
  if (!shown || links < kLinks) {
    state.SkipWithError("the message of links has no row in view");
    return;
  }
  TimeTabs(state, [&table] {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(&table, &key);
  });
  // Had focus moved on to another widget, the later presses would have measured nothing of the
  // message.
  if (!table.hasFocus()) state.SkipWithError("Tab left the message's links");
}
BENCHMARK(BM_TabThroughLinks)->Iterations(kTabs)->Unit(benchmark::kMillisecond);

// Qt's own: a text browser of the same links, Tab moving between them.
void BM_TabThroughLinksBare(benchmark::State& state) {
  QTextBrowser browser;
  browser.resize(700, 560);
  browser.setHtml(LinksHtml());
  browser.show();
  browser.activateWindow();
  browser.setFocus(Qt::TabFocusReason);
  RunFor(std::chrono::milliseconds(100));
  TimeTabs(state, [&browser] {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(&browser, &key);
  });
  // The browser selects the link it moves to, so an empty selection means that the key presses had
  // no effect.
  if (!browser.textCursor().hasSelection()) state.SkipWithError("Tab reached no link");
}
// The same fixed count as for the pane, so both means cover the same stretch of links.
BENCHMARK(BM_TabThroughLinksBare)->Iterations(kTabs)->Unit(benchmark::kMillisecond);

int RunBenchmarks(int argc, char** argv) {
  // Stays 1 when the session cannot be set up, so the program then reports failure.
  int result = 1;
  {
    Json scenario = TestService::BasicScenario();
    // Answers the channel listing that SignIn waits for, with c1 as its only channel, joined by
    // u1.
    scenario["routes"] =
        Json::array({{{"method", "GET"},
                      {"path", "/api/channels?filter=all"},
                      {"body",
                       {{"code", 200},
                        {"data", Json::array({{{"_id", kChannel},
                                               {"name", "dev"},
                                               {"joined", 1},
                                               {"visibility", 1},
                                               {"created_by", {{"uid", "u1"}}}}})}}}}});
    const brixo::bench::AppSession session(TestService::Start(scenario), SignIn);
    service = session.service();
    if (!session.signedIn()) {
      fprintf(stderr, "no session\n");
    } else {
      // Each entry finds its benchmark by the full name the library gives it, options included:
      // kSends = 50 makes "BM_SendInTheOpenPane/iterations:50/real_time". A change to a
      // registration above has to be repeated here.
      result = brixo::bench::RunWithRatios(
          argc, argv,
          {{"pane paged back 10,000 by 20: median page, last 50 / first 50",
            "BM_ScrollBackLast50Pages/iterations:1", "BM_ScrollBackFirst50Pages/iterations:1", 1.5,
            kPageMs},
           {"pane resident MB with 10,000 messages loaded", "BM_ScrollBackLast50Pages/iterations:1",
            "", 150.0, kResidentMb},
           {"pane's longest GUI stall (ms) as hostile messages arrive",
            "BM_HostileArrivalsLongestStall/iterations:1", "", 250.0, kStallMs},
           {"pane's longest GUI stall (ms) as one older page of 50,000 arrives",
            "BM_OlderPageOf50000LongestStall/iterations:1", "", 250.0, kStallMs},
           {"send in the open pane: median ms per send to its echo",
            "BM_SendInTheOpenPane/iterations:" + std::to_string(kSends) + "/real_time", "", 100.0,
            kSendMs},
           {"label of nested markup / the same text without markup",
            "BM_LabelNestedMarkup/process_time", "BM_LabelSameTextWithoutMarkup/process_time", 3.0},
           {"Tab between the links of a message of 5,000: mean ms per Tab",
            "BM_TabThroughLinks/iterations:" + std::to_string(kTabs),
            "BM_TabThroughLinksBare/iterations:" + std::to_string(kTabs), 16.0, kTabMs,
            brixo::bench::Ratio::kValueBesideBaseline}});
    }
    // Cleared while the session still exists, so the global never points at a service that has
    // gone.
    service = nullptr;
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  return brixo::bench::AppBenchmarkMain(argc, argv, RunBenchmarks);
}
