/*
 * Animates an arc with a timer: each tick advances angle_ and asks for a repaint. The timer is the
 * only record of whether the spinner runs, and visibility is switched along with it. Stopping
 * keeps the angle, so the next start goes on from there.
 */
#include "app/kit/Views/BXKSpinner.h"

#include <QPainter>
#include <algorithm>

namespace {

constexpr int kFrameMs = 16;
// Degrees per frame: one turn a second.
constexpr int kStep = 6;
constexpr int kArcDegrees = 270;
const QColor kArcColor(0x90, 0x96, 0x9E);

}  // namespace

BXKSpinner::BXKSpinner(QWidget* parent) : QWidget(parent) {
  timer_.setInterval(kFrameMs);
  connect(&timer_, &QTimer::timeout, this, &BXKSpinner::turn);
  // An explicit hide keeps the spinner from appearing when its parent is shown.
  hide();
}

void BXKSpinner::startAnimation() {
  timer_.start();
  show();
}

void BXKSpinner::stopAnimation() {
  timer_.stop();
  hide();
}

void BXKSpinner::setAnimating(bool animating) {
  // Starting a running timer would restart its current interval, so repeated calls could delay the
  // next tick.
  if (animating == isAnimating()) return;
  if (animating)
    startAnimation();
  else
    stopAnimation();
}

QSize BXKSpinner::sizeHint() const { return {16, 16}; }

void BXKSpinner::paintEvent(QPaintEvent* /*event*/) {
  const int side = std::min(width(), height());
  // At side 16 the pen is 2 and the circle 14 across, which keeps the stroke inside the view;
  // below side 12 the pen stays at 1.5.
  const double pen = std::max(1.5, side / 8.0);
  QRectF circle(0, 0, side - pen, side - pen);
  circle.moveCenter(QRectF(rect()).center());
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kArcColor, pen, Qt::SolidLine, Qt::RoundCap));
  // Angles are in sixteenths of a degree, counter-clockwise; the arc turns clockwise.
  painter.drawArc(circle, -angle_ * 16, kArcDegrees * 16);
}

void BXKSpinner::turn() {
  // Stays within 0 to 354: 354 + 6 wraps to 0.
  angle_ = (angle_ + kStep) % 360;
  update();
}
