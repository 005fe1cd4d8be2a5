#include "app/kit/QtMainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

// The tasks not run yet, and whether a turn to run them is due. A worker's
// post queues a turn as a call on the GUI loop; a turn that leaves tasks
// behind queues the next one on its timer, so that the loop's timers, input
// and painting come first. The next turn is queued before a task runs: a
// task that opens a nested loop (a modal dialog) lets the tasks behind it run.
struct QtMainQueue::Pending {
  std::mutex mutex;
  std::deque<Task> tasks;
  bool turnDue = false;
  QPointer<QTimer> nextTurn;

  static void runTurn(const std::shared_ptr<Pending>& pending) {
    {
      const std::lock_guard lock(pending->mutex);
      pending->turnDue = false;
    }
    const auto until = std::chrono::steady_clock::now() + kTurnBudget;
    do {
      Task task = next(*pending);
      if (!task) return;
      task();
    } while (std::chrono::steady_clock::now() < until);
  }

  static Task next(Pending& pending) {
    const std::lock_guard lock(pending.mutex);
    if (pending.tasks.empty()) return {};
    Task task = std::move(pending.tasks.front());
    pending.tasks.pop_front();
    if (!pending.tasks.empty() && !pending.turnDue && pending.nextTurn) {
      pending.turnDue = true;
      pending.nextTurn->start();
    }
    return task;
  }
};

void QtMainQueue::install() {
  auto context = std::make_unique<QObject>(QCoreApplication::instance());
  BXCInstallMainQueueExecutor(std::make_shared<QtMainQueue>(context.release()));
}

QtMainQueue::QtMainQueue(QObject* context)
    : context_(context), pending_(std::make_shared<Pending>()) {
  auto timer = std::make_unique<QTimer>(context);
  timer->setSingleShot(true);
  timer->setInterval(0);
  QObject::connect(timer.get(), &QTimer::timeout, [pending = std::weak_ptr<Pending>(pending_)] {
    if (const auto alive = pending.lock()) Pending::runTurn(alive);
  });
  pending_->nextTurn = timer.release();
}

void QtMainQueue::Post(Task task) {
  QObject* const context = context_.data();
  if (context == nullptr || !task) return;
  const std::lock_guard lock(pending_->mutex);
  pending_->tasks.push_back(std::move(task));
  if (pending_->turnDue) return;
  pending_->turnDue = true;
  QMetaObject::invokeMethod(
      context, [pending = pending_] { Pending::runTurn(pending); }, Qt::QueuedConnection);
}

void QtMainQueue::PostAfter(std::chrono::milliseconds delay, Task task) {
  if (!task) return;
  // A timer belongs to the thread that starts it, so start it on the GUI thread.
  Post([context = context_, delay, task = std::move(task)]() mutable {
    if (context) QTimer::singleShot(delay, context.data(), std::move(task));
  });
}

bool QtMainQueue::IsMainThread() const {
  const QObject* const context = context_.data();
  return context != nullptr && QThread::currentThread() == context->thread();
}
