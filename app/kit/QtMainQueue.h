#ifndef BRIXO_APP_KIT_QT_MAIN_QUEUE_H_
#define BRIXO_APP_KIT_QT_MAIN_QUEUE_H_

#include <QPointer>
#include <chrono>
#include <memory>

#include "cocoa/Utils/BXCRuntime.h"

class QObject;

// The framework's main queue over the GUI thread's event loop: tasks run on
// the GUI thread one at a time in posting order, a few milliseconds' worth
// per loop turn, so a burst of completions leaves timers, input and painting
// their turn in between.
class QtMainQueue : public BXCMainQueueExecutor {
 public:
  // How long one loop turn runs tasks before the loop gets its turn.
  static constexpr std::chrono::milliseconds kTurnBudget{4};

  // Installs a queue over the running QApplication; call on the GUI thread.
  static void install();

  explicit QtMainQueue(QObject* context);

  void Post(Task task) override;
  void PostAfter(std::chrono::milliseconds delay, Task task) override;
  bool IsMainThread() const override;

 private:
  struct Pending;

  // Owned by the application object: once it is gone, tasks are dropped.
  QPointer<QObject> context_;
  const std::shared_ptr<Pending> pending_;
};

#endif  // BRIXO_APP_KIT_QT_MAIN_QUEUE_H_
