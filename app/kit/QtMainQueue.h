#ifndef BRIXO_APP_KIT_QT_MAIN_QUEUE_H_
#define BRIXO_APP_KIT_QT_MAIN_QUEUE_H_

#include <QPointer>

#include "cocoa/Utils/BXCRuntime.h"

class QObject;

// The framework's main queue over the GUI thread's event loop: tasks become
// queued calls on the GUI thread, so they run one at a time in posting order.
class QtMainQueue : public BXCMainQueueExecutor {
 public:
  // Installs a queue over the running QApplication; call on the GUI thread.
  static void install();

  explicit QtMainQueue(QObject* context);

  void Post(Task task) override;
  void PostAfter(std::chrono::milliseconds delay, Task task) override;
  bool IsMainThread() const override;

 private:
  // Owned by the application object: once it is gone, tasks are dropped.
  QPointer<QObject> context_;
};

#endif  // BRIXO_APP_KIT_QT_MAIN_QUEUE_H_
