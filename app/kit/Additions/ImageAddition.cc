/*
 * Builds wider or taller pixmaps from a small image by stretching its middle and keeping its edges
 * at their own size. The nine-part route cuts source and target with the same insets and draws
 * matching parts; the cap route does this in one row of three at the image's height. Both paint on
 * a transparent pixmap through drawPart.
 */
#include "app/kit/Additions/ImageAddition.h"

#include <QPainter>
#include <QRectF>
#include <array>
#include <cmath>

namespace bxk {

namespace {

// Wider than any screen; a larger width is refused rather than allocated.
constexpr float kLargestSide = 1 << 15;

// The nine parts of `rect` cut by the insets, row by row from the top-left
// corner to the bottom-right one.
std::array<QRectF, 9> ninePartRects(const QRectF& rect, const QMarginsF& insets) {
  const double t = insets.top();
  const double l = insets.left();
  const double b = insets.bottom();
  const double r = insets.right();
  const double x = rect.x();
  const double y = rect.y();
  // Insets larger than the rectangle make this negative: width 10 with insets of 8 and 8 gives -6.
  // drawPart then skips the middle, and the two edges overlap.
  const double middleWidth = rect.width() - l - r;
  const double middleHeight = rect.height() - t - b;
  const double right = rect.right() - r;
  const double bottom = rect.bottom() - b;
  return {
      QRectF(x, y, l, t),
      QRectF(x + l, y, middleWidth, t),
      QRectF(right, y, r, t),
      QRectF(x, y + t, l, middleHeight),
      QRectF(x + l, y + t, middleWidth, middleHeight),
      QRectF(right, y + t, r, middleHeight),
      QRectF(x, bottom, l, b),
      QRectF(x + l, bottom, middleWidth, b),
      QRectF(right, bottom, r, b),
  };
}

bool hasArea(const QRectF& rect) { return rect.width() > 0 && rect.height() > 0; }

QPixmap transparentPixmap(const QSize& size) {
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// Draws `source` of the image scaled into `target`; a part without area is
// left out (a negative size would mirror it).
void drawPart(QPainter& painter, const QRectF& target, const QPixmap& image, const QRectF& source) {
  if (!hasArea(target) || !hasArea(source)) return;
  painter.drawPixmap(target, image, source);
}

}  // namespace

QPixmap stretchableImageWithSize(const QPixmap& image, const QSize& size, const QMarginsF& insets) {
  // An empty size gives a null pixmap, whereas a null image gives a transparent one of the full
  // size.
  if (size.isEmpty()) return QPixmap();
  QPixmap result = transparentPixmap(size);
  if (image.isNull() || result.isNull()) return result;
  const std::array<QRectF, 9> sources = ninePartRects(QRectF(QPointF(), image.size()), insets);
  const std::array<QRectF, 9> targets = ninePartRects(QRectF(QPointF(), size), insets);
  QPainter painter(&result);
  for (size_t part = 0; part < sources.size(); ++part) {
    drawPart(painter, targets[part], image, sources[part]);
  }
  return result;
}

QPixmap stretchableImageByCenterPointWithSize(const QPixmap& image, const QSize& size) {
  const double w = image.width();
  const double h = image.height();
  // Leaves one pixel in the middle to stretch: a width of 20 is cut into 10, 1 and 9.
  return stretchableImageWithSize(image, size, QMarginsF(w / 2, h / 2, w / 2 - 1, h / 2 - 1));
}

QPixmap stretchableImageWithLeftCapWidth(const QPixmap& image, float left, float middle,
                                         float right) {
  const float width = left + middle + right;
  const int height = image.height();
  // Written as a negated range so that a NaN width is refused too.
  if (!(width > 0 && width <= kLargestSide) || height <= 0) return QPixmap();
  // Rounding up keeps a fractional width whole: 10.5 gets 11 columns, the last partly covered.
  QPixmap result = transparentPixmap(QSize(static_cast<int>(std::ceil(width)), height));
  if (result.isNull()) return result;
  const float imageWidth = static_cast<float>(image.width());
  QPainter painter(&result);
  drawPart(painter, QRectF(0, 0, left, height), image, QRectF(0, 0, left, height));
  // With a 30 pixel wide image, caps of 10 and a middle of 50, source columns 10 to 20 stretch
  // over 50 and the result is 70 wide.
  drawPart(painter, QRectF(left, 0, middle, height), image,
           QRectF(left, 0, imageWidth - right - left, height));
  drawPart(painter, QRectF(left + middle, 0, right, height), image,
           QRectF(imageWidth - right, 0, right, height));
  return result;
}

}  // namespace bxk
