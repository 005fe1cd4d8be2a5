/*
 * Counts picture decodes through the decoder's observer hook, under a mutex because decodes may
 * report from several threads while the test reads.
 */
#include "tests/app/support/decode_watch.h"

#include <QCoreApplication>
#include <QThread>

#include "app/kit/BXKPictureDecoder.h"

namespace brixo::test {

DecodeWatch::DecodeWatch() {
  BXKPictureDecoder::setObserver([this](const QImage& decoded) {
    const std::lock_guard<std::mutex> lock(mutex_);
    sizes_.push_back(decoded.size());
    // The comparison adds 1 or 0.
    onMainThread_ += QThread::currentThread() == QCoreApplication::instance()->thread();
    // A thread that inherits its priority runs at the GUI thread's.
    atGuiPriority_ += QThread::currentThread()->priority() >= QThread::NormalPriority;
  });
}

// The observer holds this, so it is removed before the members go.
DecodeWatch::~DecodeWatch() { BXKPictureDecoder::setObserver(nullptr); }

std::vector<QSize> DecodeWatch::sizes() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return sizes_;
}

int DecodeWatch::onMainThread() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return onMainThread_;
}

int DecodeWatch::atGuiPriority() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return atGuiPriority_;
}

}  // namespace brixo::test
