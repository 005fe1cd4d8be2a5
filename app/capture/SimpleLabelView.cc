/*
 * Paints a translucent black rounded plate over the whole widget and the text in its middle. Mouse
 * events pass through to what lies beneath.
 */
#include "app/capture/SimpleLabelView.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kPlateCornerRadius = 6;
constexpr int kLabelFontSize = 12;
const QColor kPlateColor(0, 0, 0, 204);

}  // namespace

SimpleLabelView::SimpleLabelView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SimpleLabelView::setText(const QString& text) {
  // Setting the same text again costs no repaint.
  if (text == text_) return;
  text_ = text;
  update();
}

void SimpleLabelView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath plate;
  plate.addRoundedRect(rect(), kPlateCornerRadius, kPlateCornerRadius);
  painter.setClipPath(plate);
  painter.fillPath(plate, kPlateColor);
  // An empty text still leaves the plate visible.
  if (text_.isEmpty()) return;
  QFont font = painter.font();
  // In pixels rather than points, so the size does not follow the screen's dots per inch.
  font.setPixelSize(kLabelFontSize);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}
