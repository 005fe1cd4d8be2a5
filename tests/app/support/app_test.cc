/*
 * Supports GUI tests by spinning the Qt event loop until a condition holds, and by swapping
 * process-wide hooks for recorders. AppRecorder puts its lambdas into AlertPresenter and the main
 * Storyboard when built and takes them out when destroyed, so one lives at a time around a test.
 * The waits build on WaitFor, which runs on the GUI thread and lets queued work go on meanwhile.
 */
#include "tests/app/support/app_test.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <memory>
#include <utility>

#include "app/kit/AlertPresenter.h"
#include "app/kit/BXKWebImageDownloader.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/kit/WindowManager.h"
#include "support/time_scale.h"

namespace brixo::test {
namespace {

// Pictures load one at a time, and a chat's rows ask for their avatars again
// and again: a few hundred downloads under the sanitizers on a busy machine.
constexpr std::chrono::seconds kPictureDownloadsWait{30};

}  // namespace

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return QTest::qWaitFor(done, static_cast<int>(Scaled(timeout).count()));
}

void DrainEvents() {
  // One turn can post events that only a later turn delivers, so a single pass would leave
  // follow-up work behind. The fixed count also ends when handlers keep posting.
  for (int turn = 0; turn < 3; ++turn) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

void WaitForPictureDownloads(const std::function<void()>& meanwhile) {
  EXPECT_TRUE(WaitFor(
      [&meanwhile] {
        // The default argument is an empty std::function, and calling that would throw.
        if (meanwhile) meanwhile();
        return BXKWebImageDownloader::sharedDownloader().currentDownloadCount() == 0;
      },
      kPictureDownloadsWait))
      << "picture downloads still running";
}

std::shared_ptr<WindowController> ShowScene(const QString& identifier) {
  std::unique_ptr<ViewController> controller = Storyboard::main().instantiate(identifier);
  if (!controller) {
    ADD_FAILURE() << "no scene " << identifier.toStdString();
    return nullptr;
  }
  const std::shared_ptr<WindowController> window = WindowController::create(std::move(controller));
  window->showWindow();
  EXPECT_TRUE(WaitFor([&] { return window->window()->isVisible(); }));
  // viewDidAppear comes a loop turn after the show.
  DrainEvents();
  return window;
}

AppRecorder::AppRecorder() {
  AlertPresenter::setRecorder([this](const QString& message) { alerts_.append(message); });
  // The answer is read when a question comes, so setConfirms acts on later questions without a new
  // hook.
  AlertPresenter::setChooser([this](const QString& message) {
    alerts_.append(message);
    return confirms_;
  });
  Storyboard::main().setSegueObserver(
      [this](const StoryboardSegue& segue) { segues_.push_back(segue); });
}

AppRecorder::~AppRecorder() {
  // The hooks hold this, so they are emptied before the members go.
  Storyboard::main().setSegueObserver({});
  AlertPresenter::setRecorder({});
  AlertPresenter::setChooser({});
  WindowManager::sharedManager().setDefaultWindow(nullptr);
  WindowController::closeAll();
  DrainEvents();
  WaitForPictureDownloads();
}

int AppRecorder::segueCount(const QString& identifier) const {
  int count = 0;
  for (const auto& segue : segues_) count += segue.identifier == identifier;
  return count;
}

ViewController* AppRecorder::lastDestination(const QString& identifier) const {
  // Searches from the newest segue back, so a scene opened twice gives its latest controller.
  for (auto it = segues_.rbegin(); it != segues_.rend(); ++it) {
    if (it->identifier == identifier) return it->destination;
  }
  return nullptr;
}

}  // namespace brixo::test
