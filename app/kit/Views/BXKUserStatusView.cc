#include "app/kit/Views/BXKUserStatusView.h"

#include <QPainter>

#include "app/kit/Additions/ColorAddition.h"

namespace {

QColor colorOf(BXKUserStatus status) {
  switch (status) {
    case BXKUserStatus::online:
      return bxk::colorWithHexRGB(0x51BCB6);
    case BXKUserStatus::busy:
    case BXKUserStatus::away:
      return bxk::colorWithHexRGB(0xF5A635);
    case BXKUserStatus::offline:
      break;
  }
  return bxk::colorWithHexRGB(0x90969E);
}

}  // namespace

BXKUserStatusView::BXKUserStatusView(QWidget* parent) : QWidget(parent) {}

void BXKUserStatusView::setUserStatus(BXKUserStatus userStatus) {
  userStatus_ = userStatus;
  fill_ = colorOf(userStatus);
  update();
}

void BXKUserStatusView::setFillColor(const QColor& color) {
  fill_ = color;
  update();
}

void BXKUserStatusView::paintEvent(QPaintEvent* /*event*/) {
  if (!fill_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(*fill_);
  // Half the width rounds a square view into a circle.
  const double radius = width() / 2.0;
  painter.drawRoundedRect(QRectF(rect()), radius, radius);
}
