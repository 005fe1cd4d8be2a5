#include "app/sessions/SessionSearchCellView.h"

SessionSearchCellView::SessionSearchCellView(QWidget* parent) : BXKTableRowView(parent) {}
