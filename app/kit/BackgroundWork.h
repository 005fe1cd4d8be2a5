#ifndef BRIXO_APP_KIT_BACKGROUND_WORK_H_
#define BRIXO_APP_KIT_BACKGROUND_WORK_H_

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>
#include <functional>
#include <utility>

// Work that would hold the window runs on the app's worker threads; what it
// makes comes back on the GUI thread. `done` is not called once the app is
// gone, so it should hold only weak references to what it updates.
namespace bxk {

// Where pictures are decoded: fewer threads than cores, below the GUI
// thread's priority, so that large pictures never take every core the
// window needs.
QThreadPool& decodePool();
// One worker: work that runs one piece after another, in the order given.
QThreadPool& serialPool();

template <typename Result>
void runInBackground(std::function<Result()> work, std::function<void(Result)> done,
                     QThreadPool& pool = *QThreadPool::globalInstance()) {
  pool.start([work = std::move(work), done = std::move(done)]() mutable {
    Result result = work();
    QCoreApplication* const app = QCoreApplication::instance();
    if (app == nullptr) return;
    QMetaObject::invokeMethod(
        app,
        [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); },
        Qt::QueuedConnection);
  });
}

// Waits for the work still running: for the end of the program, while what
// the work uses (the app's fonts, for one) still stands.
void waitForBackgroundWork();

}  // namespace bxk

#endif  // BRIXO_APP_KIT_BACKGROUND_WORK_H_
