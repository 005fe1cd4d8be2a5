/*
 * Records the selected and current flags without repainting; a subclass that shows them overrides
 * the setters.
 */
#include "app/kit/Views/BXKTableRowView.h"

BXKTableRowView::BXKTableRowView(QWidget* parent) : QWidget(parent) {}

void BXKTableRowView::setSelected(bool selected) { selected_ = selected; }

void BXKTableRowView::setCurrent(bool current) { current_ = current; }
