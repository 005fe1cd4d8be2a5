#include "app/kit/Animation.h"

#include <QPropertyAnimation>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <memory>

namespace {

std::atomic<int>& duration() {
  static std::atomic<int> milliseconds{Animation::kProgramDurationMs};
  return milliseconds;
}

}  // namespace

int Animation::defaultDurationMs() { return duration().load(); }

void Animation::setDefaultDurationMs(int milliseconds) {
  duration().store(std::max(0, milliseconds));
}

QPropertyAnimation* Animation::moveView(QWidget& view, const QRect& frame, bool animated) {
  const int milliseconds = defaultDurationMs();
  if (!animated || milliseconds <= 0) {
    view.setGeometry(frame);
    return nullptr;
  }
  auto animation = std::make_unique<QPropertyAnimation>(&view, "geometry");
  animation->setDuration(milliseconds);
  animation->setEndValue(frame);
  QPropertyAnimation* const running = animation.release();
  running->start(QAbstractAnimation::DeleteWhenStopped);
  return running;
}
