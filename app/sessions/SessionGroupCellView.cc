#include "app/sessions/SessionGroupCellView.h"

#include "cocoa/BXCTypes.h"

SessionGroupCellView::SessionGroupCellView(QWidget* parent) : SessionChannelCellView(parent) {}

BXCChannelType SessionGroupCellView::rowSessionType() const { return BXCChannelTypeIM; }
