#include "app/sessions/SessionHeaderCellView.h"

#include "app/kit/Constants.h"
#include "app/sessions/SessionRowLook.h"

SessionHeaderCellView::SessionHeaderCellView(QWidget* parent) : BXKTableRowView(parent) {}

void SessionHeaderCellView::paintEvent(QPaintEvent* event) {
  BXKTableRowView::paintEvent(event);
  session_row_look::setTextColor(titleLabel_, sessionTitleColor());
  session_row_look::setFillColor(splitLineView_, sidebarBackgroundColor());
}
