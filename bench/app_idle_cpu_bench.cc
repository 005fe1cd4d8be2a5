#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/kit/WindowManager.h"
#include "bench/app_support/app_benchmark_main.h"
#include "bench/app_support/app_session.h"
#include "bench/app_support/gui_loop.h"
#include "bench/app_support/signed_in_session.h"
#include "bench/support/bench_ratio.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/BXCSQLMigrate.h"
#include "support/test_service.h"

// The CPU the app spends while nothing happens: the sign-in window shown and
// left alone, and the main window of a signed-in session left alone. Measured
// offscreen, over 10 seconds after the windows settled; the test service's
// own process is not counted.

namespace {

using brixo::test::TestService;

// Past the text cursor's blinking after the window appeared.
constexpr std::chrono::milliseconds kSettle{12000};
constexpr std::chrono::milliseconds kMeasured{10000};
constexpr char kCounter[] = "cpu_s_per_10s";
constexpr double kTarget = 0.02;

using brixo::bench::RunFor;

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Counts what wakes the GUI thread, by the class that receives it, so that a
// run shows where idle time goes (BRIXO_IDLE_TRACE=1 prints the receivers).
class WakeCount : public QObject {
 public:
  WakeCount() { qApp->installEventFilter(this); }
  ~WakeCount() override { qApp->removeEventFilter(this); }
  WakeCount(const WakeCount&) = delete;
  WakeCount& operator=(const WakeCount&) = delete;

  int timers() const { return timers_; }
  int paints() const { return paints_; }
  void print() const {
    if (qEnvironmentVariableIsEmpty("BRIXO_IDLE_TRACE")) return;
    for (auto it = receivers_.begin(); it != receivers_.end(); ++it) {
      fprintf(stderr, "  %5d %s\n", it.value(), qPrintable(it.key()));
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool timer = event->type() == QEvent::Timer;
    const bool paint = event->type() == QEvent::Paint;
    if (timer || paint) {
      timers_ += timer;
      paints_ += paint;
      ++receivers_[QString::fromLatin1(timer ? "timer " : "paint ") +
                   QString::fromLatin1(watched->metaObject()->className()) + " " +
                   watched->objectName()];
    }
    return false;
  }

 private:
  int timers_ = 0;
  int paints_ = 0;
  QMap<QString, int> receivers_;
};

// CPU seconds of each thread of the process by its name.
QMap<QString, double> ThreadCpuSeconds() {
  QMap<QString, double> seconds;
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs)) {
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
    if (task.startsWith(QLatin1Char('.')) || !stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    const qsizetype open = line.indexOf('(');
    const qsizetype close = line.lastIndexOf(')');
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (open < 0 || close < open || fields.size() < 13) continue;
    // utime and stime, the 14th and 15th fields of the line.
    seconds[QString::fromLatin1(line.mid(open + 1, close - open - 1)) + " " + task] +=
        (fields[11].toDouble() + fields[12].toDouble()) / tick;
  }
  return seconds;
}

void PrintThreadCpu(const QMap<QString, double>& before) {
  if (qEnvironmentVariableIsEmpty("BRIXO_IDLE_TRACE")) return;
  const QMap<QString, double> after = ThreadCpuSeconds();
  for (auto it = after.begin(); it != after.end(); ++it) {
    const double spent = it.value() - before.value(it.key());
    if (spent > 0) fprintf(stderr, "  %.2f s thread %s\n", spent, qPrintable(it.key()));
  }
}

// Shows the scene in a window, lets it settle, then runs the GUI loop for
// the measured span and reports the CPU it took and what woke it.
void MeasureIdle(benchmark::State& state, const QString& scene) {
  for (auto _ : state) {
    auto window = WindowController::create(Storyboard::main().instantiate(scene));
    window->showWindow();
    RunFor(kSettle);
    const WakeCount wakes;
    const QMap<QString, double> threads = ThreadCpuSeconds();
    const double before = ProcessCpuSeconds();
    RunFor(kMeasured);
    state.counters[kCounter] = ProcessCpuSeconds() - before;
    state.counters["timer_events"] = wakes.timers();
    state.counters["paint_events"] = wakes.paints();
    wakes.print();
    PrintThreadCpu(threads);
    WindowManager::sharedManager().setDefaultWindow(nullptr);
    WindowController::closeAll();
    RunFor(std::chrono::milliseconds(100));
  }
}

void BM_SignInWindowIdle(benchmark::State& state) {
  MeasureIdle(state, QStringLiteral("SubdomainViewController"));
}
BENCHMARK(BM_SignInWindowIdle)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MainWindowIdle(benchmark::State& state) {
  MeasureIdle(state, QStringLiteral("MainViewController"));
}
BENCHMARK(BM_MainWindowIdle)->Iterations(1)->Unit(benchmark::kMillisecond);

// A current cache first, so that the sign-in window does not wipe the session's.
std::shared_ptr<BXCDirector> SignInOnCurrentCache(TestService&) {
  BXCSQLMigrate::sharedInstance();
  return brixo::bench::SignInU1();
}

int RunBenchmarks(int argc, char** argv) {
  const brixo::bench::AppSession session(TestService::Start(TestService::BasicScenario()),
                                         SignInOnCurrentCache);
  if (!session.signedIn()) {
    fprintf(stderr, "the session did not connect\n");
    return 1;
  }
  return brixo::bench::RunWithRatios(argc, argv,
                                     {{"sign-in window at rest: CPU s per 10 s",
                                       "BM_SignInWindowIdle/iterations:1", "", kTarget, kCounter},
                                      {"signed-in main window at rest: CPU s per 10 s",
                                       "BM_MainWindowIdle/iterations:1", "", kTarget, kCounter}});
}

}  // namespace

int main(int argc, char** argv) {
  return brixo::bench::AppBenchmarkMain(argc, argv, RunBenchmarks);
}
