#include "app/chat/BXKImageView.h"

#include <QPainter>

BXKImageView::BXKImageView(QWidget* parent) : QWidget(parent) {}

void BXKImageView::setImage(const QImage& image) {
  image_ = image;
  update();
}

void BXKImageView::paintEvent(QPaintEvent* /*event*/) {
  if (image_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                     fitted);
  painter.drawImage(target, image_);
}
