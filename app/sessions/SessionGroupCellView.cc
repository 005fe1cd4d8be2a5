#include "app/sessions/SessionGroupCellView.h"

#include "cocoa/BXCTypes.h"

SessionGroupCellView::SessionGroupCellView(QWidget* parent) : SessionChannelCellView(parent) {}

int SessionGroupCellView::rowSessionType() const { return BXCChannelTypeIM; }
