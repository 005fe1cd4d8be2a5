#include "app/sessions/SessionChannelCellView.h"

#include "app/kit/Constants.h"
#include "app/sessions/SessionRowLook.h"
#include "cocoa/BXCTypes.h"

SessionChannelCellView::SessionChannelCellView(QWidget* parent) : SessionTableRowView(parent) {}

void SessionChannelCellView::setSelected(bool selected) {
  SessionTableRowView::setSelected(selected);
  setSessionNameLabelTextColor();
}

void SessionChannelCellView::setNumUnread(uint64_t count) { badge_.setCount(count); }

void SessionChannelCellView::setNumAllUnread(uint64_t count) {
  hasUnreadMessage_ = count > 0;
  setSessionNameLabelTextColor();
}

void SessionChannelCellView::paintEvent(QPaintEvent* event) {
  SessionTableRowView::paintEvent(event);
  setSessionNameLabelTextColor();
  badge_.applyLook();
}

BXCChannelType SessionChannelCellView::rowSessionType() const { return BXCChannelTypeChannel; }

void SessionChannelCellView::setSessionNameLabelTextColor() {
  session_row_look::setTextColor(sessionNameLabel_,
                                 hasUnreadMessage_ ? sessionTitleColor() : sessionReadTitleColor());
}
