#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPixmap>
#include <QString>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/channels/AvatarInitials.h"
#include "app/kit/AlertPresenter.h"
#include "app/kit/Views/BXKTextView.h"
#include "bench/app_support/app_benchmark_main.h"
#include "bench/app_support/gui_loop.h"
#include "bench/app_support/stall_meter.h"
#include "bench/support/bench_ratio.h"
#include "cocoa/BXCUser.h"

// Inputs a member or the user hands the GUI thread whole, offscreen: the
// avatars of 20 members named by a letter with 20,000 combining marks
// against 20 plain names, and a paste of 10 MB, 1 MB and of the most text
// the message input holds into it, against a paste of one line. Each the
// GUI thread's longest stall (for the avatars, the time to draw them all).

namespace {

using brixo::bench::RunFor;
using brixo::bench::StallMeter;

constexpr int kMembers = 20;
constexpr int kMarks = 20000;
constexpr char kStallCounter[] = "stall_ms";
constexpr QSize kAvatarSide(36, 36);
// Long enough for the layout a paste starts to run out.
constexpr std::chrono::milliseconds kSettle{500};

// ---- Avatars

std::vector<std::shared_ptr<BXCUser>> Members(bool piledUp) {
  const QString marks(piledUp ? kMarks : 0, QChar(0x0301));
  std::vector<std::shared_ptr<BXCUser>> members;
  for (int i = 0; i < kMembers; ++i) {
    const QString name = QStringLiteral("Member %1").arg(i) + marks;
    members.push_back(BXCUser::createWithUserID("m" + std::to_string(i), "member",
                                                name.toStdString(), "", "", 1, 1, "", "", ""));
  }
  return members;
}

// Every member's avatar drawn, as a list making its rows does: range(0) 1
// for names piled up with marks, 0 for plain ones.
void BM_MemberAvatars(benchmark::State& state) {
  const std::vector<std::shared_ptr<BXCUser>> members = Members(state.range(0) == 1);
  double longest = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (const std::shared_ptr<BXCUser>& member : members) {
      benchmark::DoNotOptimize(AvatarInitials::picture(*member, kAvatarSide, 2.0).cacheKey());
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    longest = std::max(longest, took.count());
  }
  state.counters[kStallCounter] = longest;
}
BENCHMARK(BM_MemberAvatars)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

// ---- Paste

// range(0) characters of text in lines of 80, on the clipboard, pasted by
// Ctrl+V into a shown message input that holds a typed line; its layout
// left to run out.
void BM_Paste(benchmark::State& state) {
  const qsizetype size = state.range(0);
  QString text;
  text.reserve(size);
  while (text.size() < size)
    text += QStringLiteral("%1 ").arg(text.size()).leftJustified(79) + '\n';
  text.truncate(size);
  int alerts = 0;
  const AlertPresenter::Recorder previous =
      AlertPresenter::setRecorder([&alerts](const QString&) { ++alerts; });
  double longest = 0;
  for (auto _ : state) {
    BXKTextView input;
    input.resize(600, 120);
    input.show();
    input.insertText(QStringLiteral("typed before"));
    QApplication::clipboard()->setText(text);
    RunFor(kSettle);
    std::optional<StallMeter> meter(std::in_place);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QApplication::sendEvent(&input, &press);
    RunFor(kSettle);
    longest = std::max(longest, meter->LongestMs());
    if (!input.toPlainText().startsWith(QStringLiteral("typed before"))) {
      state.SkipWithError("the typed text was lost");
      break;
    }
  }
  AlertPresenter::setRecorder(previous);
  QApplication::clipboard()->clear();
  state.counters[kStallCounter] = longest;
  state.counters["alerts"] = alerts;
}
BENCHMARK(BM_Paste)
    ->Arg(80)
    ->Arg(BXKTextView::kLongestText - 100)
    ->Arg(1000 * 1000)
    ->Arg(10 * 1000 * 1000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

int RunBenchmarks(int argc, char** argv) {
  using brixo::bench::Ratio;
  const std::string line = "BM_Paste/80/iterations:3";
  return brixo::bench::RunWithRatios(
      argc, argv,
      {{"avatars of 20 members named with 20,000 combining marks: ms to draw them",
        "BM_MemberAvatars/1/iterations:5", "BM_MemberAvatars/0/iterations:5", 100.0, kStallCounter,
        Ratio::kValueBesideBaseline},
       {"paste of 10 MB (refused): longest GUI stall, ms", "BM_Paste/10000000/iterations:3", line,
        100.0, kStallCounter, Ratio::kValueBesideBaseline},
       {"paste of 1 MB (refused): longest GUI stall, ms", "BM_Paste/1000000/iterations:3", line,
        100.0, kStallCounter, Ratio::kValueBesideBaseline},
       {"paste of the most the input holds: longest GUI stall, ms",
        "BM_Paste/" + std::to_string(BXKTextView::kLongestText - 100) + "/iterations:3", line,
        100.0, kStallCounter, Ratio::kValueBesideBaseline}});
}

}  // namespace

int main(int argc, char** argv) {
  return brixo::bench::AppBenchmarkMain(argc, argv, RunBenchmarks);
}
