/*
 * Fills the exposed part of a divider, asking the split view for the colour at each paint rather
 * than keeping a copy.
 */
#include "app/kit/Views/BXKSplitViewHandle.h"

#include <QPaintEvent>
#include <QPainter>

#include "app/kit/Views/BXKSplitView.h"

BXKSplitViewHandle::BXKSplitViewHandle(Qt::Orientation orientation, BXKSplitView* splitView)
    : QSplitterHandle(orientation, splitView), splitView_(splitView) {}

void BXKSplitViewHandle::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), splitView_->dividerColor());
}
