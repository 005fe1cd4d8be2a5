/*
 * Holds one capture region and turns pointer positions into changes of it. A free region takes one
 * startAt, then a stretchTo per drag point; an existing one takes beginAdjust, then an adjustTo
 * per drag. While adjusting, dragRect_ carries the signed running result and rect_ the normalised
 * copy that callers read. startPoint_ is the fixed corner on the first path and a moving anchor on
 * the second.
 */
#include "app/capture/SnipSelection.h"

#include "app/capture/SnipUtil.h"

namespace {

constexpr double kHandleReach = 8;
constexpr double kSmallSide = 16;
// A handle is grabbed strictly nearer than 8 points.
constexpr double kHandleReachSquared = kHandleReach * kHandleReach;

bool isWholeZero(double length) { return static_cast<long long>(length) == 0; }

}  // namespace

std::optional<QPointF> SnipSelection::handlePoint(int code, const QRectF& r) {
  const double left = r.x();
  const double centreX = r.x() + r.width() / 2;
  const double right = r.x() + r.width();
  const double top = r.y();
  const double centreY = r.y() + r.height() / 2;
  const double bottom = r.y() + r.height();
  switch (code) {
    case 0:
      return QPointF(left, top);
    case 1:
      return QPointF(centreX, top);
    case 2:
      return QPointF(right, top);
    case 3:
      return QPointF(left, centreY);
    case 4:
      return QPointF(right, centreY);
    case 5:
      return QPointF(left, bottom);
    case 6:
      return QPointF(centreX, bottom);
    case 7:
      return QPointF(right, bottom);
    default:
      return std::nullopt;
  }
}

void SnipSelection::clipTo(const QRectF& frame) { rect_ = rect_.intersected(frame); }

void SnipSelection::startAt(const QPointF& point) { startPoint_ = point; }

void SnipSelection::stretchTo(const QPointF& point, const QRectF& frame) {
  endPoint_ = point;
  // One-point squares are joined because united() ignores a null rectangle. A press at (10, 10)
  // dragged to (50, 30) gives 41 x 21; without movement it gives 1 x 1.
  const QRectF anchor(startPoint_, QSizeF(1, 1));
  const QRectF end(endPoint_, QSizeF(1, 1));
  rect_ = anchor.united(end).intersected(frame);
}

void SnipSelection::beginAdjust(const QPointF& point) {
  startPoint_ = point;
  rect_ = SnipUtil::uniformRect(rect_);
  dragRect_ = rect_;
  dragDirection_ = directionAt(point);
}

bool SnipSelection::adjustTo(const QPointF& point, const QRectF& frame) {
  if (dragDirection_ == kNoDirection) return false;
  endPoint_ = point;
  const double dx = endPoint_.x() - startPoint_.x();
  const double dy = endPoint_.y() - startPoint_.y();
  if (dragDirection_ == kMove) {
    moveInside(dx, dy, frame);
  } else {
    resize(dx, dy);
  }
  // Only this copy gets the minimum size of 1; dragRect_ keeps its signed size, so an edge dragged
  // through zero loses no movement.
  QRectF shown = dragRect_;
  if (isWholeZero(shown.width())) shown.setWidth(1);
  if (isWholeZero(shown.height())) shown.setHeight(1);
  rect_ = SnipUtil::uniformRect(shown);
  // Must follow moveInside, which may have set endPoint_ short of the pointer.
  startPoint_ = endPoint_;
  return true;
}

void SnipSelection::resize(double dx, double dy) {
  double x = dragRect_.x();
  double y = dragRect_.y();
  double width = dragRect_.width();
  double height = dragRect_.height();
  const bool left = dragDirection_ == 0 || dragDirection_ == 3 || dragDirection_ == 5;
  const bool right = dragDirection_ == 2 || dragDirection_ == 4 || dragDirection_ == 7;
  const bool top = dragDirection_ <= 2;
  const bool bottom = dragDirection_ >= 5;
  // The right edge stays put: x 10 and width 5 dragged by 8 become x 18 and width -3, which
  // uniformRect turns into x 15 and width 3.
  if (left) {
    x += dx;
    width -= dx;
  }
  if (right) width += dx;
  if (top) {
    y += dy;
    height -= dy;
  }
  if (bottom) height += dy;
  dragRect_ = QRectF(x, y, width, height);
}

void SnipSelection::moveInside(double dx, double dy, const QRectF& frame) {
  const QPointF before = dragRect_.topLeft();
  QRectF moved = dragRect_.translated(dx, dy);
  if (!frame.contains(moved)) {
    if (moved.x() < frame.x()) moved.moveLeft(frame.x());
    if (moved.y() < frame.y()) moved.moveTop(frame.y());
    // In a frame from 0 to 100, a region 20 wide at x 70 moved by 30 stops at 80, and the anchor
    // advances by 10.
    if (moved.x() > frame.x() + frame.width() - moved.width()) {
      moved.moveLeft(frame.x() + frame.width() - moved.width());
    }
    if (moved.y() > frame.y() + frame.height() - moved.height()) {
      moved.moveTop(frame.y() + frame.height() - moved.height());
    }
    // The anchor follows the region, not the pointer, so a region held at an
    // edge moves again only once the pointer is back past where it stopped.
    endPoint_ = startPoint_ + (moved.topLeft() - before);
  }
  dragRect_ = moved;
}

int SnipSelection::directionAt(const QPointF& point) const {
  const QRectF& r = rect_;
  // At 16 points or less the inner rectangle below has no area, so a press inside moves the region
  // and handles are taken only from outside.
  if ((r.width() <= kSmallSide || r.height() <= kSmallSide) && SnipUtil::isPointInRect(point, r)) {
    return kMove;
  }
  const QRectF inner = r.adjusted(kHandleReach, kHandleReach, -kHandleReach, -kHandleReach);
  if (SnipUtil::isPointInRect(point, inner)) return kMove;
  const QRectF outer = r.adjusted(-kHandleReach, -kHandleReach, kHandleReach, kHandleReach);
  if (!SnipUtil::isPointInRect(point, outer)) return kNoDirection;
  int direction = kNoDirection;
  double best = kHandleReachSquared;
  // On a region from (0, 0) to (100, 100), a press at (50, 5) has squared distance 25 to handle 1
  // and takes it; (30, 2) has 404 to the nearest and takes none.
  for (int code = 0; code < kHandleCount; ++code) {
    const double distance = SnipUtil::pointDistance(*handlePoint(code, r), point);
    if (distance < best) {
      best = distance;
      direction = code;
    }
  }
  return direction;
}
