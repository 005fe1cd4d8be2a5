#include "app/kit/Views/BXKView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

BXKView::BXKView(QWidget* parent) : QWidget(parent) {}

void BXKView::setBackgroundColor(const std::optional<QColor>& color) {
  backgroundColor_ = color;
  update();
}

void BXKView::paintEvent(QPaintEvent* event) {
  if (!backgroundColor_) return;
  QPainter painter(this);
  painter.fillRect(event->rect(), *backgroundColor_);
}

// Accepted and not handed to the base, which would pass it to the parent.
void BXKView::mousePressEvent(QMouseEvent* event) { event->accept(); }
