/*
 * Supplies a splitter with handles that ask it for their colour, so an override of dividerColor
 * reaches them.
 */
#include "app/kit/Views/BXKSplitView.h"

#include "app/kit/Constants.h"
#include "app/kit/Views/BXKSplitViewHandle.h"

BXKSplitView::BXKSplitView(QWidget* parent) : QSplitter(parent) {}

BXKSplitView::BXKSplitView(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent) {}

// Returned by reference, so an override must return a colour that outlives the call.
const QColor& BXKSplitView::dividerColor() const { return sidebarBackgroundColor(); }

// Parent-owned, as QSplitter owns every handle it asks for.
QSplitterHandle* BXKSplitView::createHandle() {
  return new BXKSplitViewHandle(orientation(), this);
}
