/*
 * Sets up the offscreen application and turns its event loop by hand, so that benchmarks can wait
 * for a condition or a span of time without leaving their own function.
 */
#include "bench/app_support/gui_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFont>
#include <QTimer>

#include "app/kit/ViewController/Storyboard.h"
#include "app/shell/MainStoryboard.h"

namespace brixo::bench {

std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv) {
  auto app = std::make_unique<QApplication>(argc, argv);
  QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  QApplication::setQuitOnLastWindowClosed(false);
  MainStoryboard::addScenes(Storyboard::main());
  return app;
}

bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Wakes the loop while nothing else comes.
  QTimer wake;
  // WaitForMoreEvents blocks until an event comes, so without this timer an idle loop would check
  // neither `done` nor the deadline. `done` is tested first: a condition that already holds
  // succeeds without turning the loop.
  wake.start(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

void RunFor(std::chrono::milliseconds span) {
  QEventLoop loop;
  QTimer::singleShot(span, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace brixo::bench
