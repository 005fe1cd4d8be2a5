/*
 * Places a rectangle next to another one and keeps it within given bounds.
 */
#include "app/kit/FrameBeside.h"

#include <algorithm>

namespace {

constexpr int kGapToNear = 4;

}  // namespace

namespace bxk {

QRect frameBeside(const QRect& near, const QSize& size, const QRect& room) {
  QRect frame(QPoint(near.left(), near.bottom() + kGapToNear), size);
  // With `near` at 100 to 119, a 90 high frame starts at 123 and ends at 212; in a room ending at
  // 199 it moves up to end at 96.
  if (frame.bottom() > room.bottom()) frame.moveBottom(near.top() - kGapToNear);
  return keptInside(frame, room);
}

QRect keptInside(QRect frame, const QRect& room) {
  // std::max keeps the upper bound from dropping below the lower one, which std::clamp does not
  // allow.
  frame.moveLeft(std::clamp(frame.left(), room.left(),
                            std::max(room.left(), room.right() - frame.width() + 1)));
  frame.moveTop(std::clamp(frame.top(), room.top(),
                           std::max(room.top(), room.bottom() - frame.height() + 1)));
  return frame;
}

}  // namespace bxk
