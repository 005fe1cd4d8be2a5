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

// A move still on its way would carry the view on to where it was going,
// over the place a later move gave it: the last move wins.
void stopMoves(QWidget& view) {
  for (QPropertyAnimation* const move :
       view.findChildren<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (move->targetObject() == &view && move->propertyName() == "geometry" &&
        move->state() != QAbstractAnimation::Stopped) {
      move->stop();
    }
  }
}

}  // namespace

int Animation::defaultDurationMs() { return duration().load(); }

void Animation::setDefaultDurationMs(int milliseconds) {
  duration().store(std::max(0, milliseconds));
}

QPropertyAnimation* Animation::moveView(QWidget& view, const QRect& frame, bool animated) {
  stopMoves(view);
  const int milliseconds = defaultDurationMs();
  if (!animated || milliseconds <= 0) {
    view.setGeometry(frame);
    return nullptr;
  }
  // The view's child: found by a later move, and gone with the view.
  auto animation = std::make_unique<QPropertyAnimation>(&view, "geometry", &view);
  animation->setDuration(milliseconds);
  animation->setEndValue(frame);
  QPropertyAnimation* const running = animation.release();
  running->start(QAbstractAnimation::DeleteWhenStopped);
  return running;
}
