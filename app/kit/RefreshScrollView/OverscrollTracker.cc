/*
 * Turns pixel-precise wheel deltas at an edge into a signed overscroll, negative at the top and
 * positive at the bottom. wheel() adds up the pull, and a phase end or a pause leads to
 * endGesture(), which announces the end and then eases the pull back to zero.
 */
#include "app/kit/RefreshScrollView/OverscrollTracker.h"

#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>
#include <memory>

#include "app/kit/Animation.h"

OverscrollTracker::OverscrollTracker(QObject* parent) : QObject(parent) {
  pause_.setSingleShot(true);
  pause_.setInterval(kGestureEndDelayMs);
  connect(&pause_, &QTimer::timeout, this, &OverscrollTracker::endGesture);
}

bool OverscrollTracker::wheel(const QWheelEvent& event, int value, int minimum, int maximum) {
  const bool precise = !event.pixelDelta().isNull();
  bool consumed = false;
  if (precise) {
    // Stopped so that the ease and the new deltas do not both write the overscroll.
    if (easeBack_) easeBack_->stop();
    // Positive deltas move the content down, pulling at the top edge.
    const double delta = event.pixelDelta().y();
    // The second test lets an opposite delta undo a pull. With overscroll -5 and delta -8 the sum
    // is 3, clamped to 0; the event still counts as consumed.
    if (value <= minimum && (delta > 0 || overscroll_ < 0)) {
      setOverscroll(std::clamp(overscroll_ - delta, -kLimit, 0.0));
      consumed = true;
    } else if (value >= maximum && (delta < 0 || overscroll_ > 0)) {
      setOverscroll(std::clamp(overscroll_ - delta, 0.0, kLimit));
      consumed = true;
    }
  }
  if (event.phase() == Qt::ScrollEnd) {
    pause_.stop();
    endGesture();
  } else if (precise && event.phase() == Qt::NoScrollPhase) {
    // Devices that report no phases end a gesture by silence: each event restarts the timer.
    pause_.start();
  }
  return consumed;
}

void OverscrollTracker::setOverscroll(double overscroll) {
  if (overscroll == overscroll_) return;
  overscroll_ = overscroll;
  emit overscrollChanged();
}

void OverscrollTracker::endGesture() {
  // A listener may start a load whose closure destroys this tracker.
  const QPointer<OverscrollTracker> alive(this);
  emit gestureEnded();
  if (!alive || overscroll_ == 0) return;
  auto ease = std::make_unique<QVariantAnimation>(this);
  ease->setStartValue(overscroll_);
  ease->setEndValue(0.0);
  ease->setDuration(Animation::defaultDurationMs());
  connect(ease.get(), &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { setOverscroll(value.toDouble()); });
  connect(ease.get(), &QAbstractAnimation::finished, this, [this] { setOverscroll(0); });
  easeBack_ = ease.release();
  easeBack_->start(QAbstractAnimation::DeleteWhenStopped);
}
