#ifndef BRIXO_TESTS_APP_SUPPORT_APP_TEST_H_
#define BRIXO_TESTS_APP_SUPPORT_APP_TEST_H_

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <vector>

#include "app/kit/ViewController/StoryboardSegue.h"

class Storyboard;

namespace brixo::test {

inline constexpr std::chrono::milliseconds kAppWait{5000};

// Runs the GUI loop until `done` holds or `timeout` passes; true when it held.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = kAppWait);

// Runs what is queued on the GUI loop now, and what that queues, a few turns.
void DrainEvents();

// An app test: every window closed, default window cleared, alerts and
// segues recorded instead of shown, notification observers of the test gone
// at its end.
class AppTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Messages of the alerts presented during the test, in order.
  const QStringList& alerts() const { return alerts_; }
  // The segues performed through Storyboard::main(); their controllers live
  // as long as their windows.
  const std::vector<StoryboardSegue>& segues() const { return segues_; }

 private:
  QStringList alerts_;
  std::vector<StoryboardSegue> segues_;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_APP_TEST_H_
