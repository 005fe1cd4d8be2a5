/*
 * Tells whether a widget's own painting can be seen in a picture of its window. The widget is
 * rendered alone on a transparent image, each nearly opaque pixel is mapped to its place in the
 * window picture, and the pixel there is compared with the commonest colour of the widget's area.
 * Widget positions are logical, so the picture's device pixel ratio converts them.
 */
#include "tests/app/support/widget_pixels.h"

#include <QBuffer>
#include <QHash>
#include <QLabel>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <cstdlib>

namespace brixo::test {

QImage RenderOwnPixels(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised memory; without the fill, stray alpha would count as ink.
  image.fill(Qt::transparent);
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

QRect InkBounds(const QImage& image) {
  QRect bounds;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) != 0) bounds |= QRect(x, y, 1, 1);
    }
  }
  return bounds;
}

bool IsFullyTransparent(const QImage& image) { return InkBounds(image).isEmpty(); }

QImage ShownPixels(QWidget& window) {
  if (QScreen* const screen = window.screen()) {
    const QPixmap shown = screen->grabWindow(window.winId());
    if (!shown.isNull()) return shown.toImage();
  }
  return window.grab().toImage();
}

namespace {

// The colour most of `area` has.
QRgb BackgroundOf(const QImage& image, const QRect& area) {
  QHash<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y)];
  }
  QRgb most = 0;
  int mostCount = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    if (it.value() > mostCount) {
      most = it.key();
      mostCount = it.value();
    }
  }
  return most;
}

bool StandsOut(QRgb pixel, QRgb background) {
  // Summed over three channels: a difference of 16 in each of red, green and blue just reaches it.
  constexpr int kLeastDifference = 48;
  return std::abs(qRed(pixel) - qRed(background)) + std::abs(qGreen(pixel) - qGreen(background)) +
             std::abs(qBlue(pixel) - qBlue(background)) >=
         kLeastDifference;
}

}  // namespace

bool ShowsOwnInk(const QImage& shown, QWidget& widget) {
  const QImage own = RenderOwnPixels(widget);
  const double scale = shown.devicePixelRatio();
  const QPoint origin = widget.mapTo(widget.window(), QPoint(0, 0));
  const QRect area(QPoint(origin * scale), QSize(widget.size() * scale));
  // An area reaching past the picture has pixels that cannot be read, so the widget counts as not
  // shown.
  if (!shown.rect().contains(area)) return false;
  const QRegion visible = widget.visibleRegion();
  const QRgb background = BackgroundOf(shown, area);
  int ink = 0;
  int showing = 0;
  for (int y = 0; y < own.height(); ++y) {
    for (int x = 0; x < own.width(); ++x) {
      // Fainter pixels, such as smoothed glyph edges, blend into the background and would not
      // stand out even when shown.
      if (qAlpha(own.pixel(x, y)) < 200 || !visible.contains(QPoint(x, y))) continue;
      ++ink;
      const QPoint at((QPointF(origin + QPoint(x, y)) * scale).toPoint());
      showing += StandsOut(shown.pixel(at), background);
    }
  }
  // Four fifths must stand out: of 50 ink pixels 40 are enough and 39 are not. A widget without
  // ink does not count as showing.
  return ink > 0 && showing * 10 >= ink * 8;
}

QStringList PaintedLabelTexts(const QImage& shown, QWidget& root) {
  QStringList painted;
  for (QLabel* label : root.findChildren<QLabel*>()) {
    if (label->text().isEmpty() || !label->isVisible()) continue;
    if (ShowsOwnInk(shown, *label)) painted.append(label->text());
  }
  return painted;
}

QByteArray SolidPng(const QColor& color) {
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

}  // namespace brixo::test
