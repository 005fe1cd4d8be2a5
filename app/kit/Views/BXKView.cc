/*
 * Paints an optional background, square or rounded, and stops mouse presses at the view. The
 * setters store their value and request a repaint, so the shape is decided in paintEvent.
 */
#include "app/kit/Views/BXKView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

BXKView::BXKView(QWidget* parent) : QWidget(parent) {}

void BXKView::setBackgroundColor(const std::optional<QColor>& color) {
  backgroundColor_ = color;
  update();
}

void BXKView::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  update();
}

void BXKView::paintEvent(QPaintEvent* event) {
  if (!backgroundColor_) return;
  QPainter painter(this);
  if (cornerRadius_ <= 0) {
    // Only the exposed part needs filling here; the rounded path below takes the whole rect, since
    // its corners depend on the full size.
    painter.fillRect(event->rect(), *backgroundColor_);
    return;
  }
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(shape, *backgroundColor_);
}

// Accepted and not handed to the base, which would pass it to the parent.
void BXKView::mousePressEvent(QMouseEvent* event) { event->accept(); }
