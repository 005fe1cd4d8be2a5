#include "app/kit/QtMainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <memory>
#include <utility>

void QtMainQueue::install() {
  auto context = std::make_unique<QObject>(QCoreApplication::instance());
  BXCInstallMainQueueExecutor(std::make_shared<QtMainQueue>(context.release()));
}

QtMainQueue::QtMainQueue(QObject* context) : context_(context) {}

void QtMainQueue::Post(Task task) {
  QObject* const context = context_.data();
  if (context == nullptr || !task) return;
  QMetaObject::invokeMethod(context, std::move(task), Qt::QueuedConnection);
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
