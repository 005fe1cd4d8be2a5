/*
 * Draws a day header: setting the date writes the formatted day into the label, that and each
 * resize place the label and line anew, and every paint applies their colours.
 */
#include "app/chat/ChatDateCellView.h"

#include <QDateTime>
#include <QResizeEvent>
#include <algorithm>

#include "app/kit/Additions/DateAddition.h"
#include "app/kit/Constants.h"
#include "app/sessions/SessionRowLook.h"

namespace {

constexpr int kLineMargin = 20;
constexpr int kLabelPadding = 10;
const QColor kLightGray(0xAA, 0xAA, 0xAA);

}  // namespace

ChatDateCellView::ChatDateCellView(QWidget* parent) : BXKTableRowView(parent) {}

void ChatDateCellView::setDate(double date) {
  date_ = date;
  // The date is kept without a label, but a label set later is not filled from it, so the label
  // has to be set first.
  if (!dateLabel_) return;
  dateLabel_->setText(bxk::shortDateFormatter().stringFromDate(bxk::dateTimeFromSeconds(date)));
  placeLabels();
}

void ChatDateCellView::paintEvent(QPaintEvent* event) {
  BXKTableRowView::paintEvent(event);
  session_row_look::setFillColor(splitLine_, splitLineColor());
  session_row_look::setTextColor(dateLabel_, kLightGray);
  session_row_look::setFillColor(dateLabel_, Qt::white);
}

void ChatDateCellView::resizeEvent(QResizeEvent* event) {
  BXKTableRowView::resizeEvent(event);
  placeLabels();
}

// The line spans the row; the day sits on it in the middle.
void ChatDateCellView::placeLabels() {
  if (splitLine_) {
    // A row narrower than both margins, say 30 wide, gives 0 here instead of -10.
    splitLine_->setGeometry(kLineMargin, splitLine_->y(), std::max(0, width() - 2 * kLineMargin),
                            splitLine_->height());
  }
  if (dateLabel_) {
    // A text 60 wide makes a label 80 wide, placed at x 110 in a row of 300.
    const int labelWidth =
        dateLabel_->fontMetrics().horizontalAdvance(dateLabel_->text()) + 2 * kLabelPadding;
    dateLabel_->setGeometry((width() - labelWidth) / 2, dateLabel_->y(), labelWidth,
                            dateLabel_->height());
  }
}
