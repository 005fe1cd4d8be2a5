/*
 * Stateless point and rectangle arithmetic shared by the selection and the controller, plus a
 * factory for image buttons.
 */
#include "app/capture/SnipUtil.h"

#include "app/capture/ImageButton.h"

// The half-open test gives a point on the border between two adjacent rectangles to only one of
// them; a zero or negative size contains nothing.
bool SnipUtil::isPointInRect(const QPointF& point, const QRectF& rect) {
  return point.x() >= rect.x() && point.x() < rect.x() + rect.width() && point.y() >= rect.y() &&
         point.y() < rect.y() + rect.height();
}

double SnipUtil::pointDistance(const QPointF& from, const QPointF& to) {
  const double dx = to.x() - from.x();
  const double dy = to.y() - from.y();
  return dx * dx + dy * dy;
}

QRectF SnipUtil::uniformRect(const QRectF& rect) {
  double x = rect.x();
  double y = rect.y();
  double width = rect.width();
  double height = rect.height();
  if (width < 0) {
    x += width;
    width = -width;
  }
  if (height < 0) {
    y += height;
    height = -height;
  }
  return QRectF(x, y, width, height);
}

QRectF SnipUtil::rectToZero(const QRectF& rect) { return QRectF(QPointF(0, 0), rect.size()); }

// The button has no parent, so the caller owns it.
std::unique_ptr<ImageButton> SnipUtil::createButton(const QPixmap& image,
                                                    const QPixmap& /*alternate*/) {
  auto button = std::make_unique<ImageButton>();
  button->setImage(image);
  return button;
}
