#include "app/sessions/SessionSearchCellView.h"

#include <QResizeEvent>
#include <algorithm>

SessionSearchCellView::SessionSearchCellView(QWidget* parent) : BXKTableRowView(parent) {}

void SessionSearchCellView::setSearchField(BXKSearchField* field) {
  searchField_ = field;
  if (!field) return;
  const QRect placed = field->geometry();
  fieldMargins_ = QMargins(placed.left(), placed.top(), std::max(0, width() - placed.right() - 1),
                           std::max(0, height() - placed.bottom() - 1));
  placeSearchField();
}

void SessionSearchCellView::resizeEvent(QResizeEvent* event) {
  BXKTableRowView::resizeEvent(event);
  placeSearchField();
}

void SessionSearchCellView::placeSearchField() {
  if (searchField_) searchField_->setGeometry(rect().marginsRemoved(fieldMargins_));
}
