#include "app/sessions/SessionRowLook.h"

#include <QLabel>
#include <QPainterPath>
#include <QPalette>
#include <QRegion>
#include <QWidget>

namespace session_row_look {

namespace {

void setRole(QWidget& widget, QPalette::ColorRole role, const QColor& color) {
  if (widget.palette().color(role) == color) return;
  QPalette palette = widget.palette();
  palette.setColor(role, color);
  widget.setPalette(palette);
}

}  // namespace

void setTextColor(QLabel* label, const QColor& color) {
  if (label) setRole(*label, QPalette::WindowText, color);
}

void setPillColor(QWidget* view, const QColor& color) {
  if (!view) return;
  const QString sheet = QStringLiteral("background-color: %1; border-radius: %2px;")
                            .arg(color.name())
                            .arg(view->height() / 2.0);
  if (view->styleSheet() == sheet) return;
  view->setAttribute(Qt::WA_StyledBackground);
  view->setStyleSheet(sheet);
}

void setFillColor(QWidget* view, const QColor& color) {
  if (!view) return;
  view->setBackgroundRole(QPalette::Window);
  view->setAutoFillBackground(true);
  setRole(*view, QPalette::Window, color);
}

void setCornerRadius(QWidget* view, double radius) {
  if (!view) return;
  QPainterPath rounded;
  rounded.addRoundedRect(QRectF(view->rect()), radius, radius);
  const QRegion mask(rounded.toFillPolygon().toPolygon());
  if (view->mask() != mask) view->setMask(mask);
}

}  // namespace session_row_look
