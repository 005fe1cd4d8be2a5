/*
 * Draws a highlight frame either as a child widget or straight onto the painter of a control that
 * draws itself. frame makes the ring both child and event filter of one control, so the filter can
 * take its parent as the control to follow.
 */
#include "app/kit/Views/BXKFocusRing.h"

#include <QEvent>
#include <QPainter>
#include <QPen>

namespace {
constexpr int kRingWidth = 2;
}  // namespace

BXKFocusRing::BXKFocusRing(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
}

void BXKFocusRing::frame(QWidget& control) {
  // Must come before setParent, while the previous control can still be reached as the parent.
  if (QWidget* const framed = parentWidget()) framed->removeEventFilter(this);
  setParent(&control);
  control.installEventFilter(this);
  setGeometry(control.rect());
  // setParent hides a widget, so the ring has to be shown again.
  show();
  raise();
}

bool BXKFocusRing::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == parentWidget()) {
    setGeometry(parentWidget()->rect());
  }
  return false;
}

void BXKFocusRing::paint(QPainter& painter, const QRect& rect, const QPalette& palette) {
  painter.save();
  QPen pen(palette.color(QPalette::Active, QPalette::Highlight), kRingWidth);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // A pen straddles its path, so a 100 by 30 rect is drawn as 98 by 28 from (1, 1) and the stroke
  // stays inside.
  const int inset = kRingWidth / 2;
  painter.drawRect(rect.adjusted(inset, inset, -inset, -inset));
  painter.restore();
}

void BXKFocusRing::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  paint(painter, rect(), palette());
}
