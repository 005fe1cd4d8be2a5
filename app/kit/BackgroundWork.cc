/*
 * Holds the app's two own worker pools, each built on first use, and the wait that drains them
 * together with Qt's global pool.
 */
#include "app/kit/BackgroundWork.h"

#include <QThread>
#include <algorithm>

namespace bxk {
namespace {

struct DecodePool : QThreadPool {
  DecodePool() {
    // Half of a single core is 0, so one worker is the floor; 8 cores give 4.
    setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
    setThreadPriority(QThread::LowPriority);
  }
};

struct SerialPool : QThreadPool {
  SerialPool() { setMaxThreadCount(1); }
};

}  // namespace

QThreadPool& decodePool() {
  static DecodePool pool;
  return pool;
}

QThreadPool& serialPool() {
  static SerialPool pool;
  return pool;
}

void waitForBackgroundWork() {
  QThreadPool::globalInstance()->waitForDone();
  decodePool().waitForDone();
  serialPool().waitForDone();
}

}  // namespace bxk
