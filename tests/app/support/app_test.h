#ifndef BRIXO_TESTS_APP_SUPPORT_APP_TEST_H_
#define BRIXO_TESTS_APP_SUPPORT_APP_TEST_H_

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "app/kit/ViewController/StoryboardSegue.h"
#include "app/kit/ViewController/ViewController.h"
#include "tests/support/time_scale.h"

class WindowController;

namespace brixo::test {

// How long a test waits for what it expects of the app: a ceiling that only
// a failing test reaches.
inline constexpr std::chrono::milliseconds kAppWait = kExpectedWait;

// Runs the GUI loop until `done` holds or `timeout` (times the test time
// scale) passes; true when it held.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = kAppWait);

// Runs what is queued on the GUI loop now, and what that queues, a few turns.
void DrainEvents();

// Runs the GUI loop, and `meanwhile` at each turn, until the picture
// downloads asked for so far have completed; a failure when they do not.
// Qt's network thread can lose the abort of a download still running when
// the downloader goes at exit, and with it the download's TLS state.
void WaitForPictureDownloads(const std::function<void()>& meanwhile = {});

// A new controller of the main storyboard's scene `identifier` in a shown
// top-level window, once its view has appeared; the controller lives as long
// as the window. Null (with a failure) when the scene is unknown.
std::shared_ptr<WindowController> ShowScene(const QString& identifier);

// For the length of a test: alerts and segues are recorded (alerts instead
// of shown); at its end every window is closed, the default window cleared
// and the picture downloads the test started have completed.
class AppRecorder {
 public:
  AppRecorder();
  ~AppRecorder();
  AppRecorder(const AppRecorder&) = delete;
  AppRecorder& operator=(const AppRecorder&) = delete;

  // Messages of the alerts and questions presented, in order.
  const QStringList& alerts() const { return alerts_; }
  // How questions are answered from now on: confirmed or (at first) cancelled.
  void setConfirms(bool confirms) { confirms_ = confirms; }
  // The segues performed through Storyboard::main(); their controllers live
  // as long as their windows.
  const std::vector<StoryboardSegue>& segues() const { return segues_; }
  int segueCount(const QString& identifier) const;
  // The destinations of the segues `identifier` so far that are `Screen`s,
  // in order.
  template <typename Screen>
  std::vector<Screen*> destinations(const QString& identifier) const {
    std::vector<Screen*> screens;
    for (const StoryboardSegue& segue : segues_) {
      if (segue.identifier != identifier) continue;
      if (auto* screen = qobject_cast<Screen*>(segue.destination)) screens.push_back(screen);
    }
    return screens;
  }
  // The destination of the last segue `identifier`, once it happened; null
  // when it did not within `timeout` or is no `Screen`.
  template <typename Screen>
  Screen* waitForSegue(const QString& identifier, std::chrono::milliseconds timeout) const {
    WaitFor([&] { return lastDestination(identifier) != nullptr; }, timeout);
    return qobject_cast<Screen*>(lastDestination(identifier));
  }

 private:
  ViewController* lastDestination(const QString& identifier) const;

  QStringList alerts_;
  bool confirms_ = false;
  std::vector<StoryboardSegue> segues_;
};

class AppTest : public testing::Test {
 protected:
  void SetUp() override { recorder_ = std::make_unique<AppRecorder>(); }
  void TearDown() override { recorder_.reset(); }

  const AppRecorder& app() const { return *recorder_; }
  AppRecorder& recorder() { return *recorder_; }

 private:
  std::unique_ptr<AppRecorder> recorder_;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_APP_TEST_H_
