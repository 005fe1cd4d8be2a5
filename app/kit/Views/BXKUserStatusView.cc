/*
 * Draws a presence as a filled dot. Setting a status normalises it, derives the fill from it and
 * requests a repaint; setting a colour replaces only the fill and leaves the stored status as it
 * was. Painting goes by the fill, not by the status.
 */
#include "app/kit/Views/BXKUserStatusView.h"

#include <QPainter>

#include "app/kit/Additions/ColorAddition.h"

namespace {

QColor colorOf(BXCStatusType status) {
  switch (status) {
    case BXCStatusTypeOnline:
      return bxk::colorWithHexRGB(0x51BCB6);
    // Busy and away share one colour, so the dot alone does not tell them apart.
    case BXCStatusTypeBusy:
    case BXCStatusTypeAway:
      return bxk::colorWithHexRGB(0xF5A635);
    case BXCStatusTypeOffline:
      break;
  }
  return bxk::colorWithHexRGB(0x90969E);
}

}  // namespace

BXKUserStatusView::BXKUserStatusView(QWidget* parent) : QWidget(parent) {}

bool BXKUserStatusView::isShown(BXCStatusType userStatus) {
  switch (userStatus) {
    case BXCStatusTypeOffline:
    case BXCStatusTypeOnline:
    case BXCStatusTypeBusy:
    case BXCStatusTypeAway:
      return true;
  }
  // Reached by any other value the type can hold; setUserStatus then stores offline instead.
  return false;
}

void BXKUserStatusView::setUserStatus(BXCStatusType userStatus) {
  userStatus_ = isShown(userStatus) ? userStatus : BXCStatusTypeOffline;
  fill_ = colorOf(userStatus_);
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
