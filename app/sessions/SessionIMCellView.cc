#include "app/sessions/SessionIMCellView.h"

#include <QDebug>

#include "app/kit/AppLog.h"
#include "app/kit/Constants.h"
#include "app/sessions/SessionRowLook.h"
#include "cocoa/BXCTypes.h"

SessionIMCellView::SessionIMCellView(QWidget* parent) : SessionTableRowView(parent) {}

void SessionIMCellView::setNumUnread(uint64_t count) { badge_.setCount(count); }

void SessionIMCellView::setNumAllUnread(uint64_t /*count*/) {}

void SessionIMCellView::setStatus(BXCStatusType status) {
  if (!BXKUserStatusView::isShown(status)) qCDebug(appLog, "Unknwon status");
  if (userStatusView_) userStatusView_->setUserStatus(status);
}

// The next member may have no cached user or no picture.
void SessionIMCellView::prepareForReuse() {
  SessionTableRowView::prepareForReuse();
  if (nameLabel_) {
    nameLabel_->clear();
    nameLabel_->setToolTip(QString());
  }
  if (avatarImageView_) avatarImageView_->clear();
}

void SessionIMCellView::paintEvent(QPaintEvent* event) {
  SessionTableRowView::paintEvent(event);
  session_row_look::setTextColor(nameLabel_, sessionReadTitleColor());
  session_row_look::setCornerRadius(avatarImageView_, smallCornerRadius());
  badge_.applyLook();
}

BXCChannelType SessionIMCellView::rowSessionType() const { return BXCChannelTypeIM; }
