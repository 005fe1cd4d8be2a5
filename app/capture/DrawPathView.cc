/*
 * Paints annotation shapes, stored in global coordinates, either on this widget or into a painter
 * the caller supplies. Both routes end in one shape routine, which first shifts the shape into the
 * target's coordinates: the widget's own, or the panel's for the finished picture. The widget
 * paints only while the shared manager is in its annotating state, finished shapes first and the
 * current one on top. Setting the current shape schedules a repaint; adding a finished one does
 * not.
 */
#include "app/capture/DrawPathView.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>
#include <cmath>

#include "app/capture/SnipManager.h"
#include "app/capture/SnipUtil.h"

namespace {

constexpr double kLineWidth = 4;
// Shorter arrows would be all head.
constexpr double kShortestArrow = 4;
constexpr double kHeadLength = 8;
constexpr double kHeadHalfWidth = 5;
constexpr double kHeadNotch = 2;

QPen shapePen() { return QPen(Qt::red, kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

QPainterPath arrowPath(const QRectF& r) {
  // The arrow is laid out along the x axis from the origin, then rotated and moved to the start
  // point. For a drag of 30 by 40 the length is 50, so the barbs lie at (42, 5) and (42, -5) and
  // the notch at (48, 0).
  const double length = std::hypot(r.width(), r.height());
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  path.moveTo(0, 0);
  path.lineTo(length, 0);
  path.lineTo(length - kHeadLength, kHeadHalfWidth);
  path.lineTo(length - kHeadNotch, 0);
  path.lineTo(length - kHeadLength, -kHeadHalfWidth);
  path.lineTo(length, 0);
  path.closeSubpath();
  QTransform placement;
  placement.translate(r.x(), r.y());
  placement.rotateRadians(std::atan2(r.height(), r.width()));
  return placement.map(path);
}

}  // namespace

DrawPathView::DrawPathView(QPointF panelOrigin, QWidget* parent)
    : QWidget(parent), panelOrigin_(panelOrigin) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_TranslucentBackground);
}

void DrawPathView::setCurrentInfo(const DrawPathInfo& info) {
  currentInfo_ = info;
  update();
}

QRectF DrawPathView::rectFromScreen(const QRectF& rect) const {
  // With the panel at (1920, 0) and this widget at (0, 0) in its parent, a global x of 2000
  // becomes 80.
  return rect.translated(-panelOrigin_ - QPointF(pos()));
}

void DrawPathView::paintEvent(QPaintEvent* /*event*/) {
  if (SnipManager::sharedManager()->captureState() != SnipManager::kStateAnnotating) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  drawCommentInRect(painter, rect());
  if (currentInfo_) drawShape(painter, *currentInfo_, false);
}

void DrawPathView::drawCommentInRect(QPainter& painter, const QRectF& clip) const {
  painter.setClipRect(clip);
  for (const DrawPathInfo& info : rectArray_) drawShape(painter, info, false);
}

void DrawPathView::drawFinishCommentInRect(QPainter& painter, const QRectF& clip) const {
  // The painter is the caller's, so its clip, pen and hints are put back afterwards.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setClipRect(clip);
  for (const DrawPathInfo& info : rectArray_) drawShape(painter, info, true);
  painter.restore();
}

void DrawPathView::drawShape(QPainter& painter, const DrawPathInfo& info, bool inBackground) const {
  // Width and height are negative for a drag to the left or upwards. The arrow needs these signs
  // for its direction, so only the other shapes go through uniformRect.
  const QRectF global(info.startPoint, QSizeF(info.endPoint.x() - info.startPoint.x(),
                                              info.endPoint.y() - info.startPoint.y()));
  const QRectF r = inBackground ? global.translated(-panelOrigin_) : rectFromScreen(global);
  painter.setPen(shapePen());
  painter.setBrush(Qt::NoBrush);
  if (info.drawType == DrawPathInfo::kArrow) {
    // The fraction is dropped first: a drag of 4.9 by 4.9 draws nothing, one of 5 by 0 draws an
    // arrow.
    if (std::trunc(std::abs(r.width())) <= kShortestArrow &&
        std::trunc(std::abs(r.height())) <= kShortestArrow) {
      return;
    }
    const QPainterPath arrow = arrowPath(r);
    painter.fillPath(arrow, Qt::red);
    painter.drawPath(arrow);
    return;
  }
  const QRectF uniform = SnipUtil::uniformRect(r);
  if (uniform.width() * uniform.width() < 0.01) return;
  if (info.drawType == DrawPathInfo::kEllipse) {
    painter.drawEllipse(uniform);
  } else if (info.drawType == DrawPathInfo::kRectangle) {
    painter.drawRect(uniform);
  }
}
