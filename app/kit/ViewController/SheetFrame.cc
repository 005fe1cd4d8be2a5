/*
 * Reserves a margin as wide as the sheet's edge line and paints that line into it, so the content
 * laid out inside does not cover it.
 */
#include "app/kit/ViewController/SheetFrame.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QWidget>

namespace {

constexpr QColor kSheetFrameColour(0x8a, 0x8f, 0x98);
constexpr int kSheetFrameWidth = 1;

}  // namespace

namespace bxk {

void keepRoomForSheetFrame(QWidget& sheet) {
  sheet.setContentsMargins(kSheetFrameWidth, kSheetFrameWidth, kSheetFrameWidth, kSheetFrameWidth);
}

void drawSheetFrame(QWidget& sheet) {
  QPainter painter(&sheet);
  painter.setPen(QPen(kSheetFrameColour, kSheetFrameWidth));
  // The half-pixel inset centres the pen inside the widget: at width 100 the line runs from 0.5 to
  // 99.5.
  painter.drawRect(QRectF(sheet.rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace bxk
