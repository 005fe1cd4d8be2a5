#ifndef BRIXO_APP_CAPTURE_SNIP_SELECTION_H_
#define BRIXO_APP_CAPTURE_SNIP_SELECTION_H_

#include <QPointF>
#include <QRectF>
#include <optional>

// The region of one capture panel and how presses and drags change it, in
// global coordinates. Handle codes: 0 top-left, 1 top, 2 top-right, 3 left,
// 4 right, 5 bottom-left, 6 bottom, 7 bottom-right; 8 moves the whole
// region; -1 is no handle.
class SnipSelection {
 public:
  static constexpr int kNoDirection = -1;
  static constexpr int kHandleCount = 8;
  static constexpr int kMove = 8;

  // The centre of handle `code` on `rect`; none for a code that is no handle.
  static std::optional<QPointF> handlePoint(int code, const QRectF& rect);

  // Normalised unless an adjustment is under way.
  const QRectF& rect() const { return rect_; }
  void setRect(const QRectF& rect) { rect_ = rect; }
  // Keeps the part inside `frame`.
  void clipTo(const QRectF& frame);

  int dragDirection() const { return dragDirection_; }

  // A free region: anchored at the press, stretched to each drag point.
  void startAt(const QPointF& point);
  void stretchTo(const QPointF& point, const QRectF& frame);

  // Adjusting an existing region: the press picks the handle (or the move),
  // each drag applies the movement since the previous one.
  void beginAdjust(const QPointF& point);
  // False when the press picked nothing.
  bool adjustTo(const QPointF& point, const QRectF& frame);

  // Which handle a press at `point` takes (the nearest within 8 points,
  // the lower code on a tie), 8 inside, -1 well outside.
  int directionAt(const QPointF& point) const;

 private:
  void resize(double dx, double dy);
  void moveInside(double dx, double dy, const QRectF& frame);

  QRectF rect_;
  // The adjusted region; its width or height turns negative when an edge is
  // dragged over the opposite one.
  QRectF dragRect_;
  QPointF startPoint_;
  QPointF endPoint_;
  int dragDirection_ = kNoDirection;
};

#endif  // BRIXO_APP_CAPTURE_SNIP_SELECTION_H_
