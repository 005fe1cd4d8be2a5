#ifndef BRIXO_APP_SESSIONS_SESSION_IM_CELL_VIEW_H_
#define BRIXO_APP_SESSIONS_SESSION_IM_CELL_VIEW_H_

#include <QLabel>
#include <QPointer>

#include "app/kit/Views/BXKUserStatusView.h"
#include "app/sessions/SessionCellProtocol.h"
#include "app/sessions/SessionTableRowView.h"
#include "app/sessions/SessionUnreadBadge.h"

// A direct message's row: avatar, presence dot and a name that keeps the
// read colour whatever the counts.
class SessionIMCellView : public SessionTableRowView, public SessionCellProtocol {
  Q_OBJECT

 public:
  explicit SessionIMCellView(QWidget* parent = nullptr);

  QLabel* nameLabel() const { return nameLabel_; }
  void setNameLabel(QLabel* label) { nameLabel_ = label; }
  QLabel* avatarImageView() const { return avatarImageView_; }
  void setAvatarImageView(QLabel* view) { avatarImageView_ = view; }
  BXKUserStatusView* userStatusView() const { return userStatusView_; }
  void setUserStatusView(BXKUserStatusView* view) { userStatusView_ = view; }
  SessionUnreadBadge& badge() { return badge_; }

  void setNumUnread(uint64_t count) override;
  void setNumAllUnread(uint64_t count) override;
  // A presence not drawn is logged and shown as offline.
  void setStatus(BXCStatusType status);
  void prepareForReuse() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  BXCChannelType rowSessionType() const override;

 private:
  QPointer<QLabel> nameLabel_;
  QPointer<QLabel> avatarImageView_;
  SessionUnreadBadge badge_;
  QPointer<BXKUserStatusView> userStatusView_;
};

#endif  // BRIXO_APP_SESSIONS_SESSION_IM_CELL_VIEW_H_
