/*
 * Lays out and paints plain text without QLabel's own drawing. Each paint measures the text at the
 * label's width, has titleRect centre that height, and draws from the top of the resulting
 * rectangle. Measuring and drawing share textFlags, since different wrapping would make the
 * measured height wrong.
 */
#include "app/kit/Views/BXKLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <limits>

BXKLabel::BXKLabel(QWidget* parent) : QLabel(parent) {
  setFrameShape(QFrame::NoFrame);
  setTextFormat(Qt::PlainText);
  setTextInteractionFlags(Qt::NoTextInteraction);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QRectF BXKLabel::titleRect(const QRectF& bounds, const QRectF& platformRect, double textHeight) {
  QRectF rect = platformRect;
  // May lie above the bounds: text 30 high in bounds 20 high starts 5 above their top.
  rect.moveTop(bounds.y() + (bounds.height() - textHeight) * 0.5);
  return rect;
}

int BXKLabel::textFlags() const {
  // Left and right swap in a right-to-left layout; the vertical part of the alignment is dropped.
  const Qt::Alignment horizontal =
      QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask;
  return int(horizontal | Qt::AlignTop) | (wordWrap() ? int(Qt::TextWordWrap) : 0);
}

double BXKLabel::textHeight(const QRectF& bounds) const {
  if (text().isEmpty()) return 0;
  const QRectF unbounded(bounds.x(), bounds.y(), bounds.width(),
                         std::numeric_limits<double>::max());
  return QFontMetricsF(font()).boundingRect(unbounded, textFlags(), text()).height();
}

// Drawn here rather than by QLabel so that the text is centred by the same
// rule as titleRect, also when it is taller than the label.
void BXKLabel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QRectF bounds = contentsRect();
  const double height = textHeight(bounds);
  if (height <= 0) return;
  QRectF drawn = titleRect(bounds, bounds, height);
  // titleRect keeps the height of the bounds, which would clip taller text.
  drawn.setHeight(height);
  const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
  painter.setPen(palette().color(group, foregroundRole()));
  painter.setFont(font());
  painter.drawText(drawn, textFlags(), text());
}
