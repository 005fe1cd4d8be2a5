#include "app/kit/BackgroundWork.h"

#include <QThread>
#include <algorithm>

namespace bxk {
namespace {

struct DecodePool : QThreadPool {
  DecodePool() {
    setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
    setThreadPriority(QThread::LowPriority);
  }
};

}  // namespace

QThreadPool& decodePool() {
  static DecodePool pool;
  return pool;
}

void waitForBackgroundWork() {
  QThreadPool::globalInstance()->waitForDone();
  decodePool().waitForDone();
}

}  // namespace bxk
